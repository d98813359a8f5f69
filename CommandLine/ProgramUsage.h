#pragma once

#include <string>
#include <vector>

// What a program of Quorvent's says on its command line: its help and its version on standard
// output, and why a command line is wrong on standard error, worded alike in every program.
class ProgramUsage {
public:
    // The exit status after a wrong command line, as other commands have it.
    static constexpr int WRONG_COMMAND_LINE = 2;

    // An option as the help shows it: its short spelling ("-h", or none) and its long one.
    struct Option {
        std::string shortSpelling;
        std::string longSpelling;
        std::string meaning;
    };
    // The options every program has, which answer at once and start nothing.
    static inline const Option HELP{"-h", "--help", "Show this help and exit."};
    static inline const Option VERSION{"-v", "--version", "Show the version and exit."};

    // `program` is the name the program goes by ("quorvent-demo"); `description` is its help's
    // text, lines of at most 80 characters each ending in a new line; `options` are its own,
    // beside help and version.
    ProgramUsage(std::string program, std::string version, std::string description,
                 std::vector<Option> options = {});

    std::string help() const;
    std::string version() const;
    // Why the command line is wrong, and where to look: `why` starts in lower case ("unknown
    // option '--foo'").
    std::string wrong(const std::string& why) const;
    std::string unknownOption(const std::string& argument) const;
    std::string unexpectedArgument(const std::string& argument) const;

private:
    std::string _program;
    std::string _version;
    std::string _description;
    std::vector<Option> _options;
};
