/*
 * Builds the ConvertOptions text for one job by appending each engine option key directly followed
 * by its value; keys whose option is off or empty are left out, except the text delimiter, which
 * is always written.
 */
#include "jobs/convert_options.h"

#include "engine/conversion_request.h"

namespace pictavo::jobs {

std::string BuildConvertOptions(const JobOptions& o) {
    namespace key = engine::option_key;
    std::string block;
    // The empty default value lets a flag such as RunPlugin be written as its key alone.
    auto add = [&block](std::string_view k, const std::string& value = {}) { (block += k) += value; };
    if (!o.openPassword.empty()) add(key::OpenPassword, o.openPassword);
    if (!o.workbookProtectPassword.empty()) add(key::WorkbookProtectPassword, o.workbookProtectPassword);
    if (!o.worksheetProtectPassword.empty()) add(key::WorksheetProtectPassword, o.worksheetProtectPassword);
    if (o.runPluginMacro) add(key::RunPlugin);
    if (o.pluginSave) add(key::RunPluginSave);
    // Any delimiter outside 0 to TextDelimiterCount-1 is written as -1. For example, a delimiter
    // equal to TextDelimiterCount gives "-1".
    int delimiter = o.textDelimiter >= 0 && o.textDelimiter < TextDelimiterCount ? o.textDelimiter : -1;
    add(key::TextDelimit, std::to_string(delimiter) + "\r\n");
    if (o.appointedSheet) add(key::SheetRangeDelimit, std::to_string(o.sheetNumber));
    if (o.pagesFromTo) {
        // A page bound of 0 or below is left out, so pages from 3 to 0 write only the from key.
        if (o.pageFrom > 0) add(key::PageRangeFromDelimit, std::to_string(o.pageFrom));
        if (o.pageTo > 0) add(key::PageRangeToDelimit, std::to_string(o.pageTo));
    }
    block += "\r\n";
    return block;
}

}  // namespace pictavo::jobs
