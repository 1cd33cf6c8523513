// A spreadsheet written as an HTML table by the office the user keeps running, so the text
// converter needs no office start of its own.

#include "common/translate.h"
#include "office/impress_server.h"
#include "office/office_uno.h"

#include <com/sun/star/frame/XStorable.hpp>

namespace pictavo::office {

bool convertToHtmlInUsersOffice(const OfficeSettings& settings, const std::string& source, const std::string& html) {
    std::shared_ptr<OfficeConnection> connection;
    try {
        connection = OfficeConnection::tryConnect(bootstrapLocalUno(), settings.userPipe);
    } catch (const PipeRefused& e) {
        // Not the user's office: the caller converts without it, and the user learns why.
        settings.tell(common::fillText(common::Tr("The office on pipe %s is not used: %s"), {settings.userPipe, e.what()}));
        return false;
    }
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
