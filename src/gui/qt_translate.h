#pragma once

#include "common/translate.h"

#include <QString>

namespace pictavo::gui {

/// A UTF-8 message identifier in the current interface language, for widgets.
inline QString QTr(const char* msgid) { return QString::fromStdString(common::Tr(msgid)); }

}  // namespace pictavo::gui
