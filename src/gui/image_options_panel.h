#pragma once

#include "common/ui_host.h"
#include "jobs/option_state.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QRadioButton;

namespace pictavo::shell {
class Settings;
}

namespace pictavo::gui {

class NumberField;

/// The image options of the manual page ("PanelJPEG"): every change goes to the settings at once.
class ImageOptionsPanel : public QWidget {
    Q_OBJECT
public:
    ImageOptionsPanel(shell::Settings& settings, UserPrompt& prompt, QWidget* parent = nullptr);

    /// Shows the live option state without writing it back.
    void showOptions(const jobs::ImageOptions& image);

    NumberField* width() const { return width_; }
    NumberField* height() const { return height_; }
    NumberField* quality() const { return quality_; }
    QRadioButton* widthPixel() const { return widthPixel_; }
    QRadioButton* widthPercent() const { return widthPercent_; }
    QRadioButton* heightPixel() const { return heightPixel_; }
    QRadioButton* heightPercent() const { return heightPercent_; }
    QCheckBox* keepAspectRatio() const { return keepAspect_; }

private:
    /// Runs one write; a refused write is shown, and the control keeps its new state.
    void write(const std::function<void()>& change);
    /// The sizes' ranges for their units; a size the new range leaves out comes to its bound and
    /// is written. The height is ignored, and so cannot be edited, while the aspect ratio is kept.
    void followUnitsAndAspect();

    shell::Settings& settings_;
    UserPrompt& prompt_;
    NumberField* width_;
    NumberField* height_;
    NumberField* quality_;
    QRadioButton* widthPixel_;
    QRadioButton* widthPercent_;
    QRadioButton* heightPixel_;
    QRadioButton* heightPercent_;
    QCheckBox* keepAspect_;
    QLabel* heightLabel_ = nullptr;
};

}  // namespace pictavo::gui
