// A spreadsheet written as an HTML table by the office the user keeps running, so the text
// converter needs no office start of its own.

#include "office/impress_server.h"
#include "office/office_uno.h"

#include <com/sun/star/frame/XStorable.hpp>

namespace pictavo::office {

bool convertToHtmlInUsersOffice(const OfficeSettings& settings, const std::string& source, const std::string& html) {
    auto connection = OfficeConnection::tryConnect(bootstrapLocalUno(), settings.userPipe);
    if (!connection) return false;
    Session session;
    session.connection = std::move(connection);
    auto doc = openDocument(session, source, true);
    DocumentCloser closer{session, *doc};
    guarded(session, [&] {
        Reference<css::frame::XStorable>(doc->model, UNO_QUERY_THROW)
            ->storeToURL(fileUrl(html), properties({property("FilterName", Any(OUString("HTML (StarCalc)")))}));
    });
    return true;
}

}  // namespace pictavo::office
