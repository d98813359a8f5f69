/*
 * Keeps at most one editor for each fan and passes an accepted setup on as setupChosen. showNow
 * stores the fan's position even with no editor open, and open() starts a new editor from it.
 */
#include "CurveEditors.h"

#include "AWCCThermal.h"

CurveEditors::CurveEditors(const History& history, QWidget& window)
    : QObject(&window), _history(history), _window(window) {}

void CurveEditors::open(int fanIdx, const FanSetup& setup) {
    if (FanCurveEditor* open = _editors.at(fanIdx)) {
        open->raise();
        return;
    }
    auto* editor = new FanCurveEditor(fanIdx == AWCCThermal::GPUFanIdx ? "GPU" : "CPU", setup,
                                      &_history, &_window);
    editor->setCurrent(_now.at(fanIdx).first, _now.at(fanIdx).second);
    connect(editor, &QDialog::accepted, this,
            [this, fanIdx, editor] { emit setupChosen(fanIdx, editor->setup()); });
    // Deletion waits for the event loop, so the accepted handler can still read the editor. Once
    // it is gone, its QPointer in _editors turns null and open() builds a new one.
    connect(editor, &QDialog::finished, editor, &QObject::deleteLater);
    _editors.at(fanIdx) = editor;
    editor->open();
}

void CurveEditors::showNow(int fanIdx, std::optional<int> temperature, std::optional<int> boost) {
    _now.at(fanIdx) = {temperature, boost};
    if (FanCurveEditor* editor = _editors.at(fanIdx))
        editor->setCurrent(temperature, boost);
}
