#include "AppGUI.h"

#include "AWCCThermal.h"
#include "AppStyle.h"
#include "Dialogs.h"
#include "Quorvent_GUI.h"

#include <QApplication>

#include <exception>
#include <memory>

namespace {

std::unique_ptr<AWCCThermal> reachHardware() {
    try {
        return std::make_unique<AWCCThermal>();
    } catch (const NoAWCCWMIClass&) {
        errorExit("AWCC WMI class not found in the system.",
                  "You don't have some drivers installed or your system is not supported.");
    } catch (const CannotInstAWCCWMI&) {
        errorExit("Couldn't instantiate AWCC WMI class.", "Make sure you're running as Admin.");
    } catch (const std::exception& failure) {
        // The vendor class was found but failed while its fans were being discovered.
        errorExit("Couldn't read the fans of the AWCC WMI class.", failure.what());
    }
}

} // namespace

int runApp() {
    // The command line is not the toolkit's to read: it gets the program name only.
    static char programName[] = "quorvent";
    static char* arguments[] = {programName, nullptr};
    int argumentCount = 1;
    QApplication app(argumentCount, arguments);

    const std::unique_ptr<AWCCThermal> awcc = reachHardware();
    Quorvent_GUI window(*awcc);
    window.setStyleSheet(appStyleSheet());
    window.show();
    return app.exec();
}
