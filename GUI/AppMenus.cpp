/*
 * Builds the window's menu and the tray's from one set of actions. AppMenus is the actions' parent
 * and the menus only list them, so a tick or a change of text in a shared action shows in both.
 * The mode entries exist only in the tray's menu, each carrying its value as the action's data. A
 * pick travels from the action through the group to modeChosen, and showModes brings the switch's
 * state back.
 */
#include "AppMenus.h"

AppMenus::AppMenus(const QList<QRadioButtonSet::Option>& modes)
    : show(new QAction("Show", this)), history(new QAction("History", this)),
      about(new QAction("About", this)), startAtLogin(new QAction("Start at login", this)),
      startInLastMode(new QAction("Start in the last mode", this)),
      keepMyMode(new QAction("Keep my mode", this)), exit(new QAction("Exit", this)),
      _windowMenu(std::make_unique<QMenu>()), _trayMenu(std::make_unique<QMenu>()),
      _modes(new QActionGroup(this)) {
    startAtLogin->setCheckable(true);
    startInLastMode->setCheckable(true);
    keepMyMode->setCheckable(true);
    keepMyMode->setToolTip("Put the mode chosen here back when the desktop's power menu, the G key "
                           "or another program changes it, instead of following that change");

    _windowMenu->setObjectName("windowMenu");
    _windowMenu->addActions({history, about});
    _windowMenu->addSeparator();
    _windowMenu->addActions({startAtLogin, startInLastMode, keepMyMode});

    _trayMenu->setObjectName("trayMenu");
    _trayMenu->addActions({show, history});
    _trayMenu->addSeparator();
    for (const auto& [text, value] : modes) {
        QAction* mode = _trayMenu->addAction(text);
        mode->setData(value);
        mode->setCheckable(true);
        // Joining the group is what makes a pick here reach modeChosen, as the group's signal is
        // the only one connected.
        _modes->addAction(mode);
    }
    _trayMenu->addSeparator();
    _trayMenu->addActions({startAtLogin, startInLastMode, keepMyMode});
    _trayMenu->addSeparator();
    _trayMenu->addAction(exit);

    // The triggered signal follows a user's pick and not setChecked, so showModes can tick a mode
    // without modeChosen being emitted.
    connect(_modes, &QActionGroup::triggered, this,
            [this](QAction* mode) { emit modeChosen(mode->data().toString()); });
}

void AppMenus::showModes(const QRadioButtonSet& modeSwitch) {
    const std::optional<QString> checked = modeSwitch.getChecked();
    // No mode shown (one not known, or the firmware's own) checks none.
    _modes->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction* mode : _modes->actions()) {
        const QString value = mode->data().toString();
        // An empty `checked` equals no value, so each action is unticked.
        mode->setChecked(checked == value);
        mode->setEnabled(modeSwitch.optionEnabled(value));
        mode->setToolTip(modeSwitch.optionToolTip(value));
    }
    _modes->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
}
