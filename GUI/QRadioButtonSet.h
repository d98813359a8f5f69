#pragma once

#include <QBoxLayout>
#include <QList>
#include <QPair>
#include <QRadioButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

// Mutually exclusive radio buttons, one per text value, with one callback that receives the
// value of the button that has just become checked, whether by the user or from code.
class QRadioButtonSet : public QWidget {
    Q_OBJECT

public:
    using Option = QPair<QString, QString>; // (button text, value)
    using Callback = std::function<void(const QString& value)>;

    // Throws std::invalid_argument when `options` is empty. Without a layout, the buttons are
    // laid out in a row.
    QRadioButtonSet(QWidget* parent, const std::optional<QString>& title,
                    const QList<Option>& options, QBoxLayout* layout = nullptr);

    // Throws std::invalid_argument for a value that is not one of the options.
    void setChecked(const QString& value);
    std::optional<QString> getChecked() const;
    // Leaves no button checked, without calling back.
    void clearChecked();
    // Greys the option out with `why` as its tool tip. Throws std::invalid_argument as setChecked.
    void disableOption(const QString& value, const QString& why);
    // Whether the option can be chosen, and why not. Throw std::invalid_argument as setChecked.
    bool optionEnabled(const QString& value) const { return button(value)->isEnabled(); }
    QString optionToolTip(const QString& value) const { return button(value)->toolTip(); }
    void setOnChange(Callback callback);

private slots:
    void _onClicked();

private:
    QRadioButton* button(const QString& value) const;

    static constexpr const char* VALUE_PROPERTY = "optionValue";

    std::vector<std::pair<QString, QRadioButton*>> _buttons;
    Callback _userCallback;
};
