/*
 * Lists the matching files of the Documents folder and reports the user's choice to a delegate.
 * loadView gathers the paths and gives the page their names, so a row's index is also the index
 * into m_paths that pick uses. pick and cancel follow one order: record the transcript line,
 * dismiss, then call the delegate if it still exists.
 */
#include "os/ui/DocumentPickerViewController.h"

#include "os/foundation/PhotoLibrary.h"
#include "os/foundation/Sandbox.h"
#include "os/foundation/Transcript.h"
#include "os/foundation/UrlEncoding.h"
#include "os/ui/ImagePickerController.h"
#include "os/ui/PickerListView.h"
#include "os/ui/Screen.h"

#include <algorithm>
#include <filesystem>

namespace ui {
namespace {

// Whether a file is of one of the types: "public.data" takes any file,
// "public.image" and "public.movie" pictures and videos by extension.
bool isOfTypes(const std::string& name, const std::vector<std::string>& types)
{
    const foundation::PhotoAssetMediaType kind = foundation::PhotoLibrary::mediaTypeForFileName(name);
    for (const std::string& type : types) {
        if (type == kUTTypeData || (type == kUTTypeImage && kind == foundation::PhotoAssetMediaType::Image)
            || (type == kUTTypeMovie && kind == foundation::PhotoAssetMediaType::Video))
            return true;
    }
    // A type other than the three above matches no file, and an empty type list leaves the picker
    // empty.
    return false;
}

} // namespace

DocumentPickerViewController::DocumentPickerViewController(std::vector<std::string> documentTypes, DocumentPickerMode mode)
    : m_documentTypes(std::move(documentTypes))
    , m_mode(mode)
{
}

void DocumentPickerViewController::loadView()
{
    m_paths.clear();
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty range instead of an
    // exception, and the page simply has no rows.
    for (const auto& entry : std::filesystem::directory_iterator(foundation::documentsDirectory(), error)) {
        std::error_code kindError;
        if (entry.is_regular_file(kindError) && isOfTypes(entry.path().filename().string(), m_documentTypes))
            m_paths.push_back(entry.path().string());
    }
    // Directory order is unspecified. The paths share one parent folder, so sorting them sorts by
    // file name.
    std::sort(m_paths.begin(), m_paths.end());
    std::vector<std::string> names;
    for (const std::string& path : m_paths)
        names.push_back(std::filesystem::path(path).filename().string());
    auto page = std::make_shared<PickerListView>(Screen::mainScreen().bounds(), "Documents", std::move(names));
    page->setCancelHandler([this] { cancel(); });
    page->setPickHandler([this](size_t index) { pick(index); });
    setView(page);
}

void DocumentPickerViewController::pick(size_t index)
{
    if (index >= m_paths.size())
        return;
    // A copy, so the path stays good for the delegate call whatever the dismissal does to m_paths.
    const std::string path = m_paths[index];
    foundation::Transcript::shared().record(
        "media-picked", { { "picker", "document" }, { "name", std::filesystem::path(path).filename().string() } });
    // Dismissing may release the last other reference to this picker, and the delegate is still to
    // be passed *this.
    const std::shared_ptr<ViewController> self = shared_from_this();
    dismissViewController(true);
    if (const std::shared_ptr<DocumentPickerDelegate> delegate = m_delegate.lock())
        delegate->documentPickerDidPickDocumentAtURL(*this, foundation::fileURLWithPath(path));
}

void DocumentPickerViewController::cancel()
{
    foundation::Transcript::shared().record("media-pick-cancelled", { { "picker", "document" } });
    const std::shared_ptr<ViewController> self = shared_from_this();
    dismissViewController(true);
    if (const std::shared_ptr<DocumentPickerDelegate> delegate = m_delegate.lock())
        delegate->documentPickerWasCancelled(*this);
}

void DocumentPickerViewController::viewWillAppear(bool)
{
    view()->layoutIfNeeded();
}

} // namespace ui
