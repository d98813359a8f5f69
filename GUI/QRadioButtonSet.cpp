/*
 * Builds one radio button per option and keeps each beside its value, so a lookup by value walks
 * _buttons in option order. A later check, by a click or by setChecked(), reaches _onClicked()
 * through toggled, which hands the value stored on the button to the callback.
 */
#include "QRadioButtonSet.h"

#include <QHBoxLayout>
#include <QLabel>

#include <algorithm>
#include <stdexcept>

QRadioButtonSet::QRadioButtonSet(QWidget* parent, const std::optional<QString>& title,
                                 const QList<Option>& options, QBoxLayout* layout)
    : QWidget(parent) {
    if (options.isEmpty())
        throw std::invalid_argument("\"options\" list length can not be 0");
    if (!layout)
        layout = new QHBoxLayout;
    // Installed before the buttons are added, so each gets this widget as its parent at once:
    // auto-exclusive buttons exclude one another only among siblings.
    setLayout(layout);
    if (title)
        layout->addWidget(new QLabel(*title));
    for (const auto& [text, value] : options) {
        auto* button = new QRadioButton(text);
        button->setProperty(VALUE_PROPERTY, value);
        layout->addWidget(button);
        _buttons.emplace_back(value, button);
        // Each check unchecks the button before it, so with options A, B and C the set starts on
        // C.
        button->setChecked(true);
        connect(button, &QRadioButton::toggled, this, &QRadioButtonSet::_onClicked);
    }
}

QRadioButton* QRadioButtonSet::button(const QString& value) const {
    const auto option = std::find_if(_buttons.begin(), _buttons.end(),
                                     [&value](const auto& entry) { return entry.first == value; });
    if (option == _buttons.end())
        throw std::invalid_argument("No option has the value \"" + value.toStdString() + "\"");
    return option->second;
}

void QRadioButtonSet::setChecked(const QString& value) {
    button(value)->setChecked(true);
}

void QRadioButtonSet::clearChecked() {
    for (const auto& [value, button] : _buttons) {
        // An exclusive button cannot be unchecked by itself.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

void QRadioButtonSet::disableOption(const QString& value, const QString& why) {
    QRadioButton* option = button(value);
    option->setEnabled(false);
    option->setToolTip(why);
}

std::optional<QString> QRadioButtonSet::getChecked() const {
    for (const auto& [value, button] : _buttons) {
        if (button->isChecked())
            return value;
    }
    return std::nullopt;
}

void QRadioButtonSet::setOnChange(Callback callback) {
    _userCallback = std::move(callback);
}

void QRadioButtonSet::_onClicked() {
    const auto* button = qobject_cast<QRadioButton*>(sender());
    // Moving from A to B emits toggled twice, off for A and on for B, and only B's goes on.
    // clearChecked() causes only the first kind.
    if (_userCallback && button && button->isChecked())
        _userCallback(button->property(VALUE_PROPERTY).toString());
}
