// Pictures of every page, drawn by the office's graphic export filter.

#include "office/office_uno.h"

#include "common/translate.h"
#include "common/private_temp.h"
#include "common/unique_fd.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/document/XExporter.hpp>
#include <com/sun/star/document/XFilter.hpp>
#include <com/sun/star/drawing/XDrawPage.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/XStorable.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace pictavo::office {

using automation::AutomationError;

namespace {
/// 96 pixels per inch; page sizes come in 1/100 mm.
sal_Int32 pixels(sal_Int32 hundredthsMm) {
    return std::max<sal_Int32>(1, static_cast<sal_Int32>(std::lround(hundredthsMm * 96.0 / 2540.0)));
}

/// The office's BMP header names a file size that is not the file's (it counts four bytes a pixel
/// for a 24-bit picture), and strict readers refuse such a picture; the header gets the real size.
void correctBmpFileSize(const std::string& file) {
    UniqueFd fd(::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) return;
    struct stat st {};
    unsigned char head[6];
    if (::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= UINT32_MAX &&
        ::pread(fd.get(), head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) && head[0] == 'B' && head[1] == 'M') {
        const auto size = static_cast<std::uint32_t>(st.st_size);
        const unsigned char actual[4] = {static_cast<unsigned char>(size), static_cast<unsigned char>(size >> 8),
                                         static_cast<unsigned char>(size >> 16), static_cast<unsigned char>(size >> 24)};
        if (std::memcmp(head + 2, actual, sizeof actual) != 0 &&
            ::pwrite(fd.get(), actual, sizeof actual, 2) != static_cast<ssize_t>(sizeof actual))
            throw AutomationError(common::fillText(common::Tr("Cannot correct the picture header of %s: %s"), {file, std::strerror(errno)}));
    }
}

const char* mediaType(const std::string& ext) {
    if (ext == ".jpg") return "image/jpeg";
    if (ext == ".gif") return "image/gif";
    return "image/x-MS-bmp";
}

/// Each page is an office call of its own, bounded by the call limit: a deck of thousands of
/// slides takes as long as it takes, while an office that hangs on one page is still caught.
void exportPages(Session& session, const Reference<css::drawing::XDrawPages>& pages, sal_Int32 count,
                 const std::string& folder, const std::string& ext, std::vector<std::string>& written) {
    Reference<css::document::XExporter> exporter;
    Reference<css::document::XFilter> filter;
    guarded(session, [&] {
        exporter.set(session.connection->factory->createInstanceWithContext("com.sun.star.drawing.GraphicExportFilter",
                                                                            session.connection->context),
                     UNO_QUERY_THROW);
        filter.set(exporter, UNO_QUERY_THROW);
    });
    for (sal_Int32 i = 0; i < count; ++i) guarded(session, [&] {
        Reference<css::drawing::XDrawPage> page(pages->getByIndex(i), UNO_QUERY_THROW);
        Reference<css::beans::XPropertySet> pageProps(page, UNO_QUERY_THROW);
        sal_Int32 width = 0, height = 0;
        pageProps->getPropertyValue("Width") >>= width;
        pageProps->getPropertyValue("Height") >>= height;

        const std::string file = folder + "/Slide" + std::to_string(i + 1) + ext;
        // An earlier picture of the same name is replaced, never half-overwritten; from here on
        // the file is this export's.
        ::unlink(file.c_str());
        written.push_back(file);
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
            throw AutomationError(common::fillText(common::Tr("The office could not write the picture of slide %d to %s"), {std::to_string(i + 1), file}));
        if (ext == ".bmp") correctBmpFileSize(file);
    });
}

/// The pages of a drawing model and how many there are.
std::pair<Reference<css::drawing::XDrawPages>, sal_Int32> pagesOf(Session& session,
                                                                  const Reference<css::lang::XComponent>& model) {
    return guarded(session, [&] {
        Reference<css::drawing::XDrawPages> pages =
            Reference<css::drawing::XDrawPagesSupplier>(model, UNO_QUERY_THROW)->getDrawPages();
        return std::make_pair(pages, pages->getCount());
    });
}

/// A text document or a spreadsheet has no pages of its own to draw; its printed form, read back
/// as a drawing, has one page per printed page with the layout the office prints.
void exportPrintedPages(Session& session, Document& doc, const std::string& folder, const std::string& ext,
                        std::vector<std::string>& written) {
    const ScopedTempFolder temp("pictavo-pages-");
    const std::string pdf = temp.path() + "pages.pdf";

    guarded(session, [&] {
        Reference<css::frame::XStorable>(doc.model, UNO_QUERY_THROW)
            ->storeToURL(fileUrl(pdf),
                         properties({property("FilterName", Any(toOU(doc.printFilter)))}));
    });
    if (::access(pdf.c_str(), F_OK) != 0)
        throw AutomationError(common::fillText(common::Tr("The office could not lay out the pages of %s"), {doc.path}));

    Document printed;
    printed.model = guarded(session, [&] {
        return session.connection->desktop->loadComponentFromURL(
            fileUrl(pdf), "_blank", 0,
            properties({property("Hidden", Any(true)), property("ReadOnly", Any(true)),
                        property("FilterName", Any(OUString("draw_pdf_import")))}));
    });
    if (!printed.model.is()) throw AutomationError(common::fillText(common::Tr("The office could not read back the pages of %s"), {doc.path}));
    DocumentCloser closer{session, printed};

    const auto [pages, count] = pagesOf(session, printed.model);
    exportPages(session, pages, count, folder, ext, written);
}
}  // namespace

std::vector<std::string> exportSlides(Session& session, Document& doc, const std::string& folder,
                                      const std::string& ext) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder))
        throw AutomationError(ec ? common::fillText(common::Tr("Cannot create the folder %s: %s"), {folder, ec.message()})
                                 : common::fillText(common::Tr("Cannot create the folder %s"), {folder}));

    std::vector<std::string> written;
    try {
        if (!doc.printFilter.empty()) {
            exportPrintedPages(session, doc, folder, ext, written);
        } else {
            const auto [pages, count] = pagesOf(session, doc.model);
            exportPages(session, pages, doc.withoutSlides ? 0 : count, folder, ext, written);
        }
    } catch (...) {
        // A half export is no use to anyone and may be megabytes of pictures.
        for (const auto& file : written) ::unlink(file.c_str());
        throw;
    }
    return written;
}

}  // namespace pictavo::office
