// Opening, saving and closing presentations, and the presentation and property objects.

#include "office/office_uno.h"

#include "common/translate.h"
#include "common/ascii_case.h"
#include "common/paths.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/document/BrokenPackageRequest.hpp>
#include <com/sun/star/document/FilterOptionsRequest.hpp>
#include <com/sun/star/document/XInteractionFilterOptions.hpp>
#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/document/NoSuchFilterRequest.hpp>
#include <com/sun/star/document/UpdateDocMode.hpp>
#include <com/sun/star/document/XDocumentProperties.hpp>
#include <com/sun/star/document/XDocumentPropertiesSupplier.hpp>
#include <com/sun/star/drawing/XDrawPagesSupplier.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/lang/XServiceInfo.hpp>
#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionDisapprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/ucb/InteractiveIOException.hpp>
#include <com/sun/star/util/CloseVetoException.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/io/IOException.hpp>
#include <com/sun/star/lang/IllegalArgumentException.hpp>
#include <cppuhelper/implbase1.hxx>
#include <rtl/ref.hxx>

#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/drawing/XDrawPages.hpp>
#include <com/sun/star/io/XInputStream.hpp>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

namespace pictavo::office {

using automation::AutomationError;
using automation::NamedArg;
using automation::ObjectPtr;
using automation::sameMember;
using automation::Variant;

namespace {

/// Answers every question the office would ask while loading with "cancel", and keeps the
/// reason, so a password or a damaged file fails at once with a message that says why.
class RefusingInteraction : public cppu::WeakImplHelper1<css::task::XInteractionHandler> {
public:
    // Called by the office for each question it asks while loading. Filter-options questions are
    // answered with the office's own proposal. For any other question the cause is recorded and
    // the abort continuation is picked, or failing that the disapprove one.
    void SAL_CALL handle(const Reference<css::task::XInteractionRequest>& request) override {
        Any what = request->getRequest();
        // Import options (a dBASE file's character set, a text file's encoding) keep the
        // office's own defaults instead of failing the load.
        if (css::document::FilterOptionsRequest options; what >>= options) {
            // The first continuation offering filter options wins, and the method returns at once,
            // so reason and detail stay untouched for this question.
            for (const auto& c : request->getContinuations()) {
                if (Reference<css::document::XInteractionFilterOptions> accept{c, UNO_QUERY}; accept.is()) {
                    // The properties the request itself proposes are passed back unchanged, which
                    // keeps the office's defaults.
                    accept->setFilterOptions(options.rProperties);
                    return accept->select();
                }
            }
        }
        // The first recognised cause is kept: a password question followed later by an
        // input/output error still leaves "it is password-protected".
        if (reason.empty()) {
            if (what.has<css::task::PasswordRequest>())
                reason = common::Tr("it is password-protected");
            else if (what.has<css::document::BrokenPackageRequest>())
                reason = common::Tr("it is damaged");
            else if (what.has<css::document::NoSuchFilterRequest>())
                reason = common::Tr("no installed part of the office reads this kind of file");
            else if (css::ucb::InteractiveIOException io; what >>= io)
                reason = common::fillText(common::Tr("it cannot be read (input/output error %d)"), {std::to_string(static_cast<int>(io.Code))});
        }
        // Anything else is kept as a fallback; the office's text is often just a source location.
        if (css::uno::Exception e; detail.empty() && (what >>= e) && !e.Message.isEmpty() && !e.Message.startsWith("at "))
            detail = toStd(e.Message);
        // Abort is preferred over disapprove; each loop returns on its first match.
        for (const auto& c : request->getContinuations()) {
            if (Reference<css::task::XInteractionAbort> abort{c, UNO_QUERY}; abort.is()) return abort->select();
        }
        for (const auto& c : request->getContinuations()) {
            if (Reference<css::task::XInteractionDisapprove> no{c, UNO_QUERY}; no.is()) return no->select();
        }
    }
    // The translated cause of a refused load. openDocument reads it after the load and prefers it
    // to every other explanation.
    std::string reason;
    // The first usable exception message seen in any question. It is used only when reason is
    // empty and the file does not look encrypted.
    std::string detail;
};

// Names what the office loaded, for the "not a presentation" message. A formula is the only kind
// recognised by service; any other model that answers XServiceInfo is "another kind".
std::string kindOf(const Reference<css::lang::XComponent>& model) {
    Reference<css::lang::XServiceInfo> info(model, UNO_QUERY);
    if (!info.is()) return common::Tr("an unknown kind of document");
    if (info->supportsService("com.sun.star.formula.FormulaProperties")) return common::Tr("a formula");
    return common::Tr("a document of another kind");
}

// Each turn removes the last entry by name, and the loop ends only once importedModules is empty.
void removeAllImported(Session& session, Document& doc) {
    while (!doc.importedModules.empty()) removeModule(session, doc, doc.importedModules.back().name);
}

// One built-in document property. Each access reads or writes the document's XDocumentProperties
// anew and keeps no copy of the value. name_ has passed knownProperty, so exactly one of the six
// names matches it.
class PropertyObject : public ObjectBase {
public:
    PropertyObject(std::shared_ptr<Session> s, std::shared_ptr<Document> doc, std::string name)
        : session_(std::move(s)), doc_(std::move(doc)), name_(std::move(name)) {}

    // Only "Value" can be assigned. Any variant is first turned into text, and that text is
    // written to the field name_ picks.
    void put(std::string_view member, const Variant& value) override {
        if (!sameMember(member, "Value")) throw unknownMember(member);
        // Fetched before the guarded call, so a closed presentation fails with its own message
        // rather than an office error.
        auto props = properties();
        guarded(*session_, [&] {
            OUString text = toOU(value.toText());
            if (sameMember(name_, "title")) props->setTitle(text);
            else if (sameMember(name_, "subject")) props->setSubject(text);
            else if (sameMember(name_, "author")) props->setAuthor(text);
            else if (sameMember(name_, "comments")) props->setDescription(text);
            else if (sameMember(name_, "last author")) props->setModifiedBy(text);
            else if (sameMember(name_, "keywords")) {
                // An empty text clears the keywords. Any other text becomes a single keyword with
                // its commas kept, so "a, b" is stored as one entry.
                css::uno::Sequence<OUString> words;
                if (!text.isEmpty()) words = css::uno::Sequence<OUString>(&text, 1);
                props->setKeywords(words);
            }
        });
    }

protected:
    // "Name" answers even after the presentation is closed; "Value" reads the live property
    // through properties().
    Variant invoke(std::string_view member, const std::vector<Variant>&, const std::vector<NamedArg>&) override {
        if (sameMember(member, "Name")) return name_;
        if (!sameMember(member, "Value")) throw unknownMember(member);
        auto props = properties();
        return guarded(*session_, [&]() -> std::string {
            if (sameMember(name_, "title")) return toStd(props->getTitle());
            if (sameMember(name_, "subject")) return toStd(props->getSubject());
            if (sameMember(name_, "author")) return toStd(props->getAuthor());
            if (sameMember(name_, "comments")) return toStd(props->getDescription());
            if (sameMember(name_, "last author")) return toStd(props->getModifiedBy());
            // Only keywords reach this point, the last of the six names. The keywords are joined
            // with ", ": {"sales", "north"} gives "sales, north", and none gives "".
            std::string joined;
            for (const auto& w : props->getKeywords()) joined += (joined.empty() ? "" : ", ") + toStd(w);
            return joined;
        });
    }

private:
    // Checks the closed flag before touching the model, which closeDocument has already closed or
    // disposed. A model that supplies no properties raises an office error inside guarded.
    Reference<css::document::XDocumentProperties> properties() {
        if (doc_->closed) throw AutomationError("The presentation is closed");
        return guarded(*session_, [&] {
            Reference<css::document::XDocumentPropertiesSupplier> supplier(doc_->model, UNO_QUERY_THROW);
            return supplier->getDocumentProperties();
        });
    }

    // Shared with the PresentationObject that made this object, so the session and document
    // outlive it.
    std::shared_ptr<Session> session_;
    std::shared_ptr<Document> doc_;
    // The property name exactly as the caller wrote it.
    std::string name_;
};

/// The office names no reason when its own import filter meets an encrypted binary file; the
/// compound file's stream names tell.
bool looksEncrypted(const std::string& path) {
    // Only a file whose first eight bytes equal the given signature is searched further. A shorter
    // or unreadable file fails the read and gives false.
    std::ifstream in(path, std::ios::binary);
    std::string head(8, '\0');
    if (!in.read(head.data(), 8) || head != std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)) return false;
    // The rest of the file is read whole into memory and searched for each stream name.
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (std::string_view name : {"EncryptedSummary", "EncryptedPackage", "EncryptionInfo"}) {
        std::string wide;
        // The names are searched as UTF-16LE, with each ASCII letter followed by a zero byte: "Ab"
        // becomes 'A', 0, 'b', 0.
        for (char c : name) wide += std::string{c, '\0'};
        if (data.find(wide) != std::string::npos) return true;
    }
    return false;
}

/// The office gives a presentation without slides one blank page; an OOXML deck tells us
/// whether it really has slides.
bool ooxmlWithoutSlides(Session& session, const OUString& url) {
    // Opens the file as a zip through the office and reads ppt/presentation.xml. The result is
    // true only when no slide id appears. A file that is not a zip, has no such entry, or raises
    // any office error gives false, and then the office's page count stands.
    try {
        Any where(url);
        Reference<css::container::XNameAccess> zip(
            session.connection->factory->createInstanceWithArgumentsAndContext(
                "com.sun.star.packages.zip.ZipFileAccess", css::uno::Sequence<Any>(&where, 1), session.connection->context),
            UNO_QUERY);
        if (!zip.is() || !zip->hasByName("ppt/presentation.xml")) return false;
        Reference<css::io::XInputStream> stream(zip->getByName("ppt/presentation.xml"), UNO_QUERY_THROW);
        std::string xml;
        css::uno::Sequence<sal_Int8> chunk;
        // Reads chunks of up to 1 MiB (1 << 20 bytes) until readBytes returns 0.
        while (stream->readBytes(chunk, 1 << 20) > 0)
            xml.append(reinterpret_cast<const char*>(chunk.getConstArray()), chunk.getLength());
        stream->closeInput();
        // A prefixed "<p:sldId " (matched by ":sldId ") and an unprefixed "<sldId " both count as
        // a slide. The trailing space keeps "sldIdLst" from matching.
        return xml.find(":sldId ") == std::string::npos && xml.find("<sldId ") == std::string::npos;
    } catch (const css::uno::Exception&) {
        return false;
    }
}

/// The office takes bytes no reader knows for plain text; only a file whose name says it is text
/// is shown as such.
bool plainTextFallback(const Reference<css::lang::XComponent>& model, const std::string& path) {
    // True when the office loaded the file with a filter whose name begins with "Text" although
    // the extension is neither .txt nor .csv, in any letter case. Loaded by such a filter,
    // "deck.ppt" gives true and "notes.TXT" gives false.
    Reference<css::frame::XModel> m(model, UNO_QUERY);
    if (!m.is()) return false;
    OUString filter;
    // If FilterName appears more than once, the last one wins. Without it, filter stays empty and
    // the result is false.
    for (const auto& arg : m->getArgs())
        if (arg.Name == "FilterName") arg.Value >>= filter;
    const std::string ext = paths::extensionOf(path);
    return filter.startsWith("Text") && !equalsIgnoringAsciiCase(ext, ".txt") && !equalsIgnoringAsciiCase(ext, ".csv");
}

// The six names PropertyObject reads and writes, compared with sameMember just as PropertyObject
// compares them.
bool knownProperty(std::string_view name) {
    for (const char* known : {"title", "subject", "author", "keywords", "comments", "last author"})
        if (sameMember(name, known)) return true;
    return false;
}

// The automation object for one open document, dispatching members by name. FullName, Name and
// ReadOnly still answer after Close; every other member throws once the document is closed.
class PresentationObject : public ObjectBase {
public:
    PresentationObject(std::shared_ptr<Session> s, std::shared_ptr<Document> doc)
        : session_(std::move(s)), doc_(std::move(doc)) {}

protected:
    Variant invoke(std::string_view member, const std::vector<Variant>& args, const std::vector<NamedArg>& named) override {
        Session& s = *session_;
        Document& doc = *doc_;
        if (sameMember(member, "FullName")) return doc.path;
        if (sameMember(member, "Name")) return paths::fileName(doc.path);
        if (sameMember(member, "ReadOnly")) return doc.readOnly;
        if (doc.closed) throw AutomationError("The presentation is closed");

        if (sameMember(member, "BuiltInDocumentProperties")) {
            // The property name may come as the first positional argument or as the named argument
            // "Index".
            const Variant* which = argument(args, named, 0, "Index");
            if (!which) throw AutomationError("BuiltInDocumentProperties needs the name of a property");
            std::string name = which->toText();
            if (!knownProperty(name)) throw AutomationError("Invalid procedure call or argument: no document property " + name);
            return ObjectPtr(std::make_shared<PropertyObject>(session_, doc_, name));
        }
        if (sameMember(member, "VBProject")) {
            // Asking for the project also makes this document the session's active one.
            s.active = doc_;
            return makeVBProject(session_, doc_);
        }
        if (sameMember(member, "Save")) {
            // Checked before the modules are removed, so a refused save leaves the imported
            // modules in place.
            if (doc.readOnly) throw AutomationError(common::fillText(common::Tr("%s is open read-only and cannot be saved"), {paths::fileName(doc.path)}));
            // A plug-in module still in the document must never reach the user's file.
            removeAllImported(s, doc);
            // store() writes back to the URL the document was loaded from.
            guarded(s, [&] { Reference<css::frame::XStorable>(doc.model, UNO_QUERY_THROW)->store(); });
            return {};
        }
        if (sameMember(member, "SaveAs")) {
            const Variant* file = argument(args, named, 0, "FileName");
            const Variant* format = argument(args, named, 1, "FileFormat");
            if (!file) throw AutomationError("SaveAs needs a file name");
            if (!format) throw AutomationError("SaveAs needs a file format");
            // Only the three picture codes are accepted: 19 gives .bmp, 17 gives .jpg and 16 gives
            // .gif. FileFormat 17, for example, writes Slide1.jpg, Slide2.jpg and so on.
            auto code = format->toInt();
            const char* ext = code == 19 ? ".bmp" : code == 17 ? ".jpg" : code == 16 ? ".gif" : nullptr;
            if (!ext)
                throw AutomationError("SaveAs: file format " + std::to_string(code) +
                                      " is not supported; only pictures (16 GIF, 17 JPG, 19 BMP) can be saved");
            std::string target = paths::absoluteFromCurrent(file->toText());
            // The target with its extension replaced by an empty one names the folder that
            // receives the pictures.
            std::string folder = paths::changeExtension(target, "");
            // The answer is the list of picture files that were written.
            return ObjectPtr(automation::makeTextList(exportSlides(s, doc, folder, ext)));
        }
        if (sameMember(member, "Close")) {
            // After this, every member except FullName, Name and ReadOnly throws, because
            // doc.closed is now set.
            closeDocument(s, doc);
            s.forget(doc_);
            return {};
        }
        throw unknownMember(member);
    }

private:
    std::shared_ptr<Session> session_;
    std::shared_ptr<Document> doc_;
};

}  // namespace

// Rejects a missing, non-regular or empty path before the office sees it. Then loads hidden with
// macros off, no link updates, no repair and a handler that refuses every question. On failure the
// clearest available reason is reported. A loaded model is sorted into one with pages of its own,
// one shown through a print filter, or one refused and closed.
std::shared_ptr<Document> openDocument(Session& session, const std::string& requested, bool readOnly) {
    const std::string path = paths::absoluteFromCurrent(requested);
    const std::string name = paths::fileName(path);
    struct stat st {};
    // stat follows symbolic links, so a link to a regular file is accepted.
    if (stat(path.c_str(), &st) != 0) throw AutomationError(common::fillText(common::Tr("Cannot open %s: %s"), {path, common::Tr("the file does not exist")}));
    if (!S_ISREG(st.st_mode)) throw AutomationError(common::fillText(common::Tr("Cannot open %s: %s"), {path, common::Tr("it is not a file")}));
    // The office would take an empty file for a new, blank presentation.
    if (st.st_size == 0) throw AutomationError(common::fillText(common::Tr("Cannot open %s: %s"), {path, common::Tr("the file is empty")}));

    const OUString url = fileUrl(path);
    // Held by rtl::Reference so the handler outlives the load and its reason and detail can be
    // read afterwards.
    rtl::Reference<RefusingInteraction> interaction = new RefusingInteraction;
    auto args = properties({
        property("Hidden", Any(true)),
        property("ReadOnly", Any(readOnly)),
        property("MacroExecutionMode", Any(css::document::MacroExecMode::NEVER_EXECUTE)),
        property("UpdateDocMode", Any(css::document::UpdateDocMode::NO_UPDATE)),
        property("RepairPackage", Any(false)),
        // A template (.potx, .potm, .pot) is the file itself, not the start of a new untitled
        // document: plug-ins see its path and Save writes it back.
        property("AsTemplate", Any(false)),
        property("InteractionHandler", Any(Reference<css::task::XInteractionHandler>(interaction.get()))),
    });
    Reference<css::lang::XComponent> model;
    std::string failure;
    // Only these two exception types become a failure text here; any other office error goes
    // through guarded.
    guarded(session, [&] {
        try {
            model = session.connection->desktop->loadComponentFromURL(url, "_blank", 0, args);
        } catch (const css::lang::IllegalArgumentException&) {
            failure = common::Tr("the office does not know this kind of file");
        } catch (const css::io::IOException& e) {
            failure = toStd(e.Message);
        }
    });
    if (!model.is()) {
        // The office's own text for a failed filter is often just a source location.
        if (failure.empty() || failure.starts_with("at ")) failure = common::Tr("the office could not read it (damaged or not a presentation)");
        // The order is the handler's reason, then the encrypted-file test, then the handler's
        // detail, then failure. An encrypted binary deck the office asked nothing about thus reads
        // "it is password-protected".
        std::string why = !interaction->reason.empty() ? interaction->reason
                          : looksEncrypted(path)       ? common::Tr("it is password-protected")
                          : !interaction->detail.empty() ? interaction->detail
                                                       : failure;
        throw AutomationError(common::fillText(common::Tr("Cannot open %s: %s"), {path, why}));
    }

    auto doc = std::make_shared<Document>();
    doc->model = model;
    doc->path = path;
    doc->readOnly = readOnly;
    // Spreadsheets have draw pages too (one shape layer per sheet); only presentations and
    // drawings have pages that are the document. Text documents and spreadsheets are shown as
    // their printed pages.
    bool unknownContent = false;
    // True only for a model with draw pages that is a presentation or drawing. Otherwise a print
    // filter is picked, with web checked before text, so a model claiming both services gets the
    // web filter.
    bool pages = guarded(session, [&] {
        Reference<css::lang::XServiceInfo> info(model, UNO_QUERY);
        if (!info.is()) return false;
        if (Reference<css::drawing::XDrawPagesSupplier>(model, UNO_QUERY).is() &&
            (info->supportsService("com.sun.star.presentation.PresentationDocument") ||
             info->supportsService("com.sun.star.drawing.DrawingDocument")))
            return true;
        doc->printFilter = info->supportsService("com.sun.star.text.WebDocument")         ? "writer_web_pdf_Export"
                           : info->supportsService("com.sun.star.text.TextDocument")        ? "writer_pdf_Export"
                           : info->supportsService("com.sun.star.sheet.SpreadsheetDocument") ? "calc_pdf_Export"
                                                                                            : "";
        // Only a model that got a print filter is tested for the plain-text fallback.
        unknownContent = !doc->printFilter.empty() && plainTextFallback(model, path);
        return false;
    });
    // The model is closed before throwing, so no hidden document stays open in the office. A
    // failure while closing is swallowed so the caller sees the "not a presentation" message.
    if (!pages && (doc->printFilter.empty() || unknownContent)) {
        // The kind is taken before closing, since kindOf asks the model itself.
        std::string kind = unknownContent ? common::Tr("text it does not recognise") : guarded(session, [&] { return kindOf(model); });
        try {
            closeDocument(session, *doc);
        } catch (const AutomationError&) {
        }
        throw AutomationError(common::fillText(common::Tr("Cannot open %s: %s"), {path, common::fillText(common::Tr("it is not a presentation (the office reads it as %s)"), {kind})}));
    }
    // Printed documents end here; withoutSlides is worked out only for documents with pages.
    if (!pages) return doc;
    doc->withoutSlides = guarded(session, [&] {
        Reference<css::drawing::XDrawPagesSupplier> pages(model, UNO_QUERY_THROW);
        // The zip is opened only when the office reports exactly one page, the count it also gives
        // an empty deck.
        return pages->getDrawPages()->getCount() == 1 && ooxmlWithoutSlides(session, url);
    });
    return doc;
}

// Marks the document closed first, so a second call does nothing even when this one fails.
// Imported modules are forgotten rather than removed, since the model goes away.
void closeDocument(Session& session, Document& doc) {
    if (doc.closed) return;
    doc.closed = true;
    doc.importedModules.clear();
    guarded(session, [&] {
        Reference<css::util::XCloseable> closeable(doc.model, UNO_QUERY);
        try {
            if (closeable.is()) {
                // A close veto, or a model without XCloseable, falls through to dispose().
                closeable->close(true);
                return;
            }
        } catch (const css::util::CloseVetoException&) {
        }
        doc.model->dispose();
    });
}

// The only way out of this file to a PresentationObject.
ObjectPtr makePresentation(std::shared_ptr<Session> session, std::shared_ptr<Document> doc) {
    return std::make_shared<PresentationObject>(std::move(session), std::move(doc));
}

}  // namespace pictavo::office
