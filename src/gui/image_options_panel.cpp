#include "gui/image_options_panel.h"

#include "gui/translatable.h"
#include "common/translate.h"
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

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 2);
    auto labelled = [&](const char* text, QWidget* field) {
        auto* label = withTr(new QLabel, "text", text);
        label->setBuddy(field);
        row->addWidget(label);
        row->addWidget(field);
    };
    labelled(N_("Width:"), width_);
    row->addWidget(widthPixel_);
    row->addWidget(widthPercent_);
    row->addSpacing(16);
    labelled(N_("Height:"), height_);
    row->addWidget(heightPixel_);
    row->addWidget(heightPercent_);
    row->addSpacing(16);
    row->addWidget(keepAspect_);
    row->addSpacing(16);
    labelled(N_("Compression Quality:"), quality_);
    row->addStretch();

    showOptions(jobs::ImageOptions{});

    connect(width_, &NumberField::edited, this, [this](int v) { write([&] { settings_.setWidth(v); }); });
    connect(height_, &NumberField::edited, this, [this](int v) { write([&] { settings_.setHeight(v); }); });
    connect(quality_, &NumberField::edited, this,
            [this](int v) { write([&] { settings_.setCompressionQuality(v); }); });
    connect(widthPercent_, &QRadioButton::toggled, this,
            [this](bool on) { write([&] { settings_.setWidthPercent(on); }); });
    connect(heightPercent_, &QRadioButton::toggled, this,
            [this](bool on) { write([&] { settings_.setHeightPercent(on); }); });
    connect(keepAspect_, &QCheckBox::toggled, this,
            [this](bool on) { write([&] { settings_.setKeepAspectRatio(on); }); });
}

void ImageOptionsPanel::showOptions(const jobs::ImageOptions& image) {
    QSignalBlocker blockers[] = {QSignalBlocker(width_),        QSignalBlocker(height_),
                                 QSignalBlocker(quality_),      QSignalBlocker(widthPixel_),
                                 QSignalBlocker(widthPercent_), QSignalBlocker(heightPixel_),
                                 QSignalBlocker(heightPercent_), QSignalBlocker(keepAspect_)};
    width_->setValue(image.width);
    height_->setValue(image.height);
    quality_->setValue(image.compressionQuality);
    (image.widthPercent ? widthPercent_ : widthPixel_)->setChecked(true);
    (image.heightPercent ? heightPercent_ : heightPixel_)->setChecked(true);
    keepAspect_->setChecked(image.keepAspectRatio);
}

void ImageOptionsPanel::write(const std::function<void()>& change) {
    try {
        change();
    } catch (const std::exception& e) {
        prompt_.showMessage(common::Tr("Error"), e.what(), MessageIcon::Error);
    }
}

}  // namespace pictavo::gui
