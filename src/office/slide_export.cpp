// Pictures of every page, drawn by the office's graphic export filter.

#include "office/office_uno.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/document/XExporter.hpp>
#include <com/sun/star/document/XFilter.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>

#include <cmath>
#include <filesystem>
#include <unistd.h>

namespace pictavo::office {

using automation::AutomationError;

namespace {
/// 96 pixels per inch; page sizes come in 1/100 mm.
sal_Int32 pixels(sal_Int32 hundredthsMm) {
    return std::max<sal_Int32>(1, static_cast<sal_Int32>(std::lround(hundredthsMm * 96.0 / 2540.0)));
}

const char* mediaType(const std::string& ext) {
    if (ext == ".jpg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    return "image/x-MS-bmp";
}
}  // namespace

void exportSlides(Session& session, Document& doc, const std::string& folder, const std::string& ext) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder))
        throw AutomationError("Cannot create the folder " + folder + (ec ? ": " + ec.message() : std::string()));

    guarded(session, [&] {
        Reference<css::drawing::XDrawPagesSupplier> supplier(doc.model, UNO_QUERY_THROW);
        Reference<css::drawing::XDrawPages> pages = supplier->getDrawPages();
        Reference<css::document::XExporter> exporter(
            session.connection->factory->createInstanceWithContext("com.sun.star.drawing.GraphicExportFilter",
                                                                   session.connection->context),
            UNO_QUERY_THROW);
        Reference<css::document::XFilter> filter(exporter, UNO_QUERY_THROW);

        const sal_Int32 count = doc.withoutSlides ? 0 : pages->getCount();
        for (sal_Int32 i = 0; i < count; ++i) {
            Reference<css::drawing::XDrawPage> page(pages->getByIndex(i), UNO_QUERY_THROW);
            Reference<css::beans::XPropertySet> pageProps(page, UNO_QUERY_THROW);
            sal_Int32 width = 0, height = 0;
            pageProps->getPropertyValue("Width") >>= width;
            pageProps->getPropertyValue("Height") >>= height;

            const std::string file = folder + "/Slide" + std::to_string(i + 1) + ext;
            // An earlier picture of the same name is replaced, never half-overwritten.
            ::unlink(file.c_str());
            auto filterData = properties({
                property("PixelWidth", Any(pixels(width))),
                property("PixelHeight", Any(pixels(height))),
                // Slide-number fields show this page's number, not the first page's.
                property("PageNumber", Any(i + 1)),
            });
            auto descriptor = properties({
                property("URL", Any(fileUrl(file))),
                property("MediaType", Any(OUString::createFromAscii(mediaType(ext)))),
                property("FilterData", Any(filterData)),
            });
            exporter->setSourceDocument(Reference<css::lang::XComponent>(page, UNO_QUERY_THROW));
            if (!filter->filter(descriptor) || ::access(file.c_str(), F_OK) != 0)
                throw AutomationError("The office could not write the picture of slide " + std::to_string(i + 1) +
                                      " to " + file);
        }
    });
}

}  // namespace pictavo::office
