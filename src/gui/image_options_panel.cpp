/*
 * Builds the manual page's size and quality controls and writes each user change straight to the
 * settings. Every write goes through write, which shows a refused write in a box. Unit and aspect
 * toggles also call followUnitsAndAspect to reset the size ranges and the height's enabled state.
 * showOptions loads a state with signals blocked so nothing is written back, except a size pulled
 * in to its new range.
 */
#include "gui/image_options_panel.h"

#include "gui/translatable.h"
#include "common/translate.h"
#include "gui/flow_row.h"
#include "gui/number_field.h"
#include "shell/settings.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>

#include <exception>

namespace pictavo::gui {

ImageOptionsPanel::ImageOptionsPanel(shell::Settings& settings, UserPrompt& prompt, QWidget* parent)
    : QWidget(parent), settings_(settings), prompt_(prompt) {
    setObjectName("PanelJPEG");
    width_ = new NumberField(0);
    height_ = new NumberField(0);
    quality_ = new NumberField(1, 1, 100);
    width_->setObjectName("SpinEditWidth");
    height_->setObjectName("SpinEditHeight");
    quality_->setObjectName("SpinEditCompressionQuality");
    for (NumberField* field : {width_, height_, quality_}) field->setMinimumWidth(72);
    widthPixel_ = withTr(new QRadioButton, "text", N_("pixel"));
    // "precent" as the original program spells it: existing catalogs translate this very text.
    widthPercent_ = withTr(new QRadioButton, "text", N_("precent"));
    heightPixel_ = withTr(new QRadioButton, "text", N_("pixel"));
    heightPercent_ = withTr(new QRadioButton, "text", N_("precent"));
    keepAspect_ = withTr(new QCheckBox, "text", N_("Keep aspect ratio"));
    keepAspect_->setObjectName("CheckBoxKeepAspectRatio");
    // Two independent pairs.
    auto* widthUnit = new QButtonGroup(this);
    widthUnit->addButton(widthPixel_);
    widthUnit->addButton(widthPercent_);
    auto* heightUnit = new QButtonGroup(this);
    heightUnit->addButton(heightPixel_);
    heightUnit->addButton(heightPercent_);

    // Four groups that go onto a second line where the window or a translation leaves no room.
    auto* row = new FlowRow(this);
    row->setContentsMargins(4, 2, 4, 2);
    // Each group is a box with a zero-margin line of its own, so a label stays with its field and
    // units and only whole groups wrap in the FlowRow.
    auto group = [&](std::initializer_list<QWidget*> parts) {
        auto* box = new QWidget;
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(0, 0, 0, 0);
        for (QWidget* part : parts) line->addWidget(part);
        row->addWidget(box);
    };
    auto labelled = [&](const char* text, QWidget* field) {
        auto* label = withTr(new QLabel, "text", text);
        // The buddy lets the label's shortcut key move focus to the field.
        label->setBuddy(field);
        return label;
    };
    group({labelled(N_("Width:"), width_), width_, widthPixel_, widthPercent_});
    // Kept so followUnitsAndAspect can disable the label together with the height controls.
    heightLabel_ = labelled(N_("Height:"), height_);
    group({heightLabel_, height_, heightPixel_, heightPercent_});
    group({keepAspect_});
    group({labelled(N_("Compression Quality:"), quality_), quality_});

    // Called before any signal is connected, so the first display writes nothing through the
    // handlers.
    showOptions(jobs::ImageOptions{});

    connect(width_, &NumberField::edited, this, [this](int v) { write([&] { settings_.setWidth(v); }); });
    connect(height_, &NumberField::edited, this, [this](int v) { write([&] { settings_.setHeight(v); }); });
    connect(quality_, &NumberField::edited, this,
            [this](int v) { write([&] { settings_.setCompressionQuality(v); }); });
    // Only the percent buttons are connected: in an exclusive pair, choosing pixel also toggles
    // percent off, so this handler sees every change of unit with on false for pixel.
    connect(widthPercent_, &QRadioButton::toggled, this, [this](bool on) {
        write([&] { settings_.setWidthPercent(on); });
        followUnitsAndAspect();
    });
    connect(heightPercent_, &QRadioButton::toggled, this, [this](bool on) {
        write([&] { settings_.setHeightPercent(on); });
        followUnitsAndAspect();
    });
    connect(keepAspect_, &QCheckBox::toggled, this, [this](bool on) {
        write([&] { settings_.setKeepAspectRatio(on); });
        followUnitsAndAspect();
    });
}

void ImageOptionsPanel::followUnitsAndAspect() {
    auto limit = [](NumberField* field, bool percent) {
        const int most = jobs::MaxImageSize(percent);
        const char* range = percent ? N_("From 1 to %d percent") : N_("From 1 to %d pixels");
        // A value the new range leaves out comes to its bound through valueChanged, and is written.
        field->setLimits(1, most, [range, most] {
            return QString::fromStdString(common::fillText(common::Tr(range), {std::to_string(most)}));
        });
    };
    limit(width_, widthPercent_->isChecked());
    limit(height_, heightPercent_->isChecked());
    // While the aspect ratio is kept, the height label, field and unit buttons are all disabled.
    const bool heightCounts = !keepAspect_->isChecked();
    for (QWidget* part : std::initializer_list<QWidget*>{heightLabel_, height_, heightPixel_, heightPercent_})
        part->setEnabled(heightCounts);
}

void ImageOptionsPanel::showOptions(const jobs::ImageOptions& image) {
    // Blocks signals of all eight controls until the end of this method, so loading writes nothing
    // back. This also silences the clamping through valueChanged, which is why the sizes are
    // compared and written below.
    QSignalBlocker blockers[] = {QSignalBlocker(width_),        QSignalBlocker(height_),
                                 QSignalBlocker(quality_),      QSignalBlocker(widthPixel_),
                                 QSignalBlocker(widthPercent_), QSignalBlocker(heightPixel_),
                                 QSignalBlocker(heightPercent_), QSignalBlocker(keepAspect_)};
    (image.widthPercent ? widthPercent_ : widthPixel_)->setChecked(true);
    (image.heightPercent ? heightPercent_ : heightPixel_)->setChecked(true);
    keepAspect_->setChecked(image.keepAspectRatio);
    // The ranges of the units first, so that a size is held against its own unit's range.
    followUnitsAndAspect();
    // If the range ends at M and the stored width is M+50, the field shows M and the check below
    // writes M to the settings.
    width_->setValue(image.width);
    height_->setValue(image.height);
    quality_->setValue(image.compressionQuality);
    // A stored size the office cannot render shows at its bound, and the option follows the field.
    if (width_->value() != image.width) write([&] { settings_.setWidth(width_->value()); });
    if (height_->value() != image.height) write([&] { settings_.setHeight(height_->value()); });
}

// Only exceptions derived from std::exception are caught; their message is shown and the control
// is not put back.
void ImageOptionsPanel::write(const std::function<void()>& change) {
    try {
        change();
    } catch (const std::exception& e) {
        prompt_.showMessage(common::Tr("Error"), e.what(), MessageIcon::Error);
    }
}

}  // namespace pictavo::gui
