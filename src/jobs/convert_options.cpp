#include "jobs/convert_options.h"

namespace pictavo::jobs {

std::string BuildConvertOptions(const JobOptions& o) {
    std::string block;
    if (!o.openPassword.empty()) block += "\r\nopenpassword=" + o.openPassword;
    if (!o.workbookProtectPassword.empty()) block += "\r\nworkbookprotectpassword=" + o.workbookProtectPassword;
    if (!o.worksheetProtectPassword.empty()) block += "\r\nworksheetprotectpassword=" + o.worksheetProtectPassword;
    if (o.runPluginMacro) block += "\r\nrunplugin";
    if (o.pluginSave) block += "\r\nrunpluginsave";
    int delimiter = o.textDelimiter >= 0 && o.textDelimiter < TextDelimiterCount ? o.textDelimiter : -1;
    block += "\r\ntextdelimit=" + std::to_string(delimiter) + "\r\n";
    if (o.appointedSheet) block += "\r\nsheetrangedelimit=" + std::to_string(o.sheetNumber);
    if (o.pagesFromTo) {
        if (o.pageFrom > 0) block += "\r\npagerangefromdelimit=" + std::to_string(o.pageFrom);
        if (o.pageTo > 0) block += "\r\npagerangetodelimit=" + std::to_string(o.pageTo);
    }
    block += "\r\n";
    return block;
}

}  // namespace pictavo::jobs
