/*
 * Turns the command line into start options or an exit status, using Qt's parser only to recognise
 * words and the ProgramUsage text to answer. The hardware's description comes first, since the
 * program's name and its about text depend on whether it is simulated. The words are then parsed,
 * and mistakes are reported before help or version is considered. The helpers translate between an
 * option as it is written, with dashes, and the bare name that the parser uses.
 */
#include "CommandLine.h"

#include "LoginStart.h"
#include "ProgramUsage.h"
#include "Quorvent_GUI.h"
#include "SystemWmiClient.h"

#include <QCommandLineParser>
#include <QStringList>

#include <iostream>

namespace {

const std::string ABOUT_THE_PRODUCT =
    "Watches the temperatures and fan speeds of the Dell G15 5515 and controls its\n"
    "cooling: the thermal mode (Balanced, G mode, Custom with a boost per fan) and a\n"
    "fail-safe that forces G mode when the laptop runs too hot. It keeps both\n"
    "temperatures in a tray icon and hands the fans back to the firmware (Balanced)\n"
    "when it ends.\n";
const std::string ABOUT_THE_DEMO =
    "Quorvent over a simulated Dell G15 5515, whose workload changes every minute or\n"
    "two between idle, office work and gaming: the same window, tray and fail-safe,\n"
    "and no hardware touched.\n";

ProgramUsage usageOf(const SystemHardware& hardware) {
    return {hardware.name,
            Quorvent_GUI::APP_VERSION.toStdString(),
            hardware.simulated ? ABOUT_THE_DEMO : ABOUT_THE_PRODUCT,
            {{"", LoginStart::TRAY_OPTION.toStdString(),
              "Start hidden in the tray, as the login entry does."}}};
}

// An option's name as the parser knows it: "platform" for "-platform" and "--platform=x".
QString nameIn(const QString& word) {
    // The value is cut off before the dashes, so "--platform=x" becomes "--platform" and then
    // "platform".
    QString name = word.section('=', 0, 0);
    while (name.startsWith('-'))
        name.remove(0, 1);
    return name;
}

QCommandLineOption parsed(const ProgramUsage::Option& option) {
    QStringList names;
    for (const std::string& spelling : {option.shortSpelling, option.longSpelling}) {
        // An option may lack one of its spellings, as the tray option has no short one, and the
        // parser accepts no empty name.
        if (!spelling.empty())
            names << nameIn(QString::fromStdString(spelling));
    }
    return QCommandLineOption(names);
}

// The unknown option that the parser names `name`, as it was written ("-platform").
QString asWritten(const QString& name, const QStringList& words) {
    for (const QString& word : words) {
        // After "--" the parser takes each word as a plain argument, so a word there cannot be the
        // option it complained of.
        if (word == "--")
            break;
        if (word.startsWith('-') && nameIn(word) == name)
            return word;
    }
    return name;
}

// Qt's own words for what is wrong ("Unexpected value after '--tray'."), as the start of a line.
std::string lowerCaseSentence(QString text) {
    // "Unexpected value after '--tray'." becomes "unexpected value after '--tray'", ready to be
    // placed inside a longer message.
    if (text.endsWith('.'))
        text.chop(1);
    if (!text.isEmpty())
        text[0] = text[0].toLower();
    return text.toStdString();
}

} // namespace

std::variant<StartOptions, int> readCommandLine(const std::vector<std::string>& arguments) {
    const SystemHardware hardware = systemHardware();
    const ProgramUsage usage = usageOf(hardware);
    QCommandLineParser parser;
    // "-platform" is one unknown option, not eight unknown letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption tray(nameIn(LoginStart::TRAY_OPTION));
    const QCommandLineOption help = parsed(ProgramUsage::HELP);
    const QCommandLineOption version = parsed(ProgramUsage::VERSION);
    parser.addOptions({tray, help, version});

    QStringList words;
    for (const std::string& argument : arguments)
        words << QString::fromLocal8Bit(argument);
    // parse() skips the first entry as the program's name, so one is put in front. Unlike
    // process(), it leaves the messages and the exit to this function.
    const bool understood =
        parser.parse(QStringList(QString::fromStdString(hardware.name)) + words);
    // Plain arguments do not make parse() fail, so they are checked for separately.
    if (!understood || !parser.positionalArguments().isEmpty()) {
        const QStringList unknown = parser.unknownOptionNames();
        // An unknown option is named before a stray argument: for "-platform x" the message is
        // about "-platform", not "x".
        if (!unknown.isEmpty())
            std::cerr << usage.unknownOption(asWritten(unknown.first(), words).toStdString());
        else if (!understood)
            std::cerr << usage.wrong(lowerCaseSentence(parser.errorText()));
        else
            std::cerr << usage.unexpectedArgument(
                parser.positionalArguments().first().toStdString());
        return ProgramUsage::WRONG_COMMAND_LINE;
    }
    // Help wins where both are asked for, and a mistake anywhere on the line has already returned
    // above.
    if (parser.isSet(help) || parser.isSet(version)) {
        std::cout << (parser.isSet(help) ? usage.help() : usage.version());
        return 0;
    }
    return StartOptions{.inTray = parser.isSet(tray)};
}
