/*
 * Builds a program's command-line texts from its name, version, description and options. The
 * methods only return strings, and leave printing and exiting to the caller. Both specific
 * complaints go through wrong(), so they end with the same pointer to --help.
 */
#include "ProgramUsage.h"

#include <algorithm>
#include <utility>

namespace {

// "-h, --help", or the long spelling alone where it has no short one, lined up with the others.
std::string spellings(const ProgramUsage::Option& option) {
    // Four spaces are as wide as "-h, ", so the long spellings start in one column.
    return (option.shortSpelling.empty() ? "    " : option.shortSpelling + ", ") +
           option.longSpelling;
}

} // namespace

ProgramUsage::ProgramUsage(std::string program, std::string version, std::string description,
                           std::vector<Option> options)
    : _program(std::move(program)), _version(std::move(version)),
      _description(std::move(description)), _options(std::move(options)) {
    // Added after the program's own options, so help() lists these two last.
    _options.push_back(HELP);
    _options.push_back(VERSION);
}

std::string ProgramUsage::help() const {
    // The widest spelling must be known before a line is written. With "-v, --version" (13
    // characters) the widest, "-h, --help" (10) gets 3 + 2 spaces before its meaning.
    std::size_t column = 0;
    for (const Option& option : _options)
        column = std::max(column, spellings(option).size());
    std::string text = "Usage: " + _program + " [OPTION]...\n" + _description + "\nOptions:\n";
    for (const Option& option : _options) {
        const std::string shown = spellings(option);
        text += "  " + shown + std::string(column - shown.size() + 2, ' ') + option.meaning + '\n';
    }
    return text;
}

std::string ProgramUsage::version() const {
    return _program + ' ' + _version + '\n';
}

std::string ProgramUsage::wrong(const std::string& why) const {
    return _program + ": " + why + "\nTry '" + _program + " --help' for more information.\n";
}

std::string ProgramUsage::unknownOption(const std::string& argument) const {
    return wrong("unknown option '" + argument + "'");
}

std::string ProgramUsage::unexpectedArgument(const std::string& argument) const {
    return wrong("unexpected argument '" + argument + "'");
}
