#pragma once

#include "os/ui/ViewController.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class DocumentPickerViewController;

// The document picker's delegate. Main thread.
class DocumentPickerDelegate {
public:
    virtual ~DocumentPickerDelegate() = default;
    // url: the file URL of the picked file.
    virtual void documentPickerDidPickDocumentAtURL(DocumentPickerViewController& picker, const std::string& url) = 0;
    virtual void documentPickerWasCancelled(DocumentPickerViewController& picker) = 0;
};

// How the picked file is handed over: opened where it lies, or copied in.
// Only files of the app's own Documents folder are offered here, so both
// hand over the file where it lies.
enum class DocumentPickerMode { Open, Import };

// The system's document picker over the sandbox's Documents folder: one row
// per file directly in it, by name, whose type is one of the document types
// ("public.data" takes every file); tapping a row picks it. The picker
// dismisses itself before it tells its delegate, as the platform's does.
// Picking writes a "media-picked" transcript line (picker "document" and the
// file's name), cancelling a "media-pick-cancelled" line. Main thread.
class DocumentPickerViewController : public ViewController {
public:
    DocumentPickerViewController(std::vector<std::string> documentTypes, DocumentPickerMode mode);

    const std::vector<std::string>& documentTypes() const { return m_documentTypes; }
    DocumentPickerMode mode() const { return m_mode; }
    // Held weakly; null clears.
    void setDelegate(std::weak_ptr<DocumentPickerDelegate> delegate) { m_delegate = std::move(delegate); }
    std::shared_ptr<DocumentPickerDelegate> delegate() const { return m_delegate.lock(); }

protected:
    void loadView() override;
    // Lays the list out, so its rows show (and are recorded) with the page.
    void viewWillAppear(bool animated) override;

private:
    void pick(size_t index);
    void cancel();

    std::vector<std::string> m_documentTypes;
    DocumentPickerMode m_mode;
    std::weak_ptr<DocumentPickerDelegate> m_delegate;
    std::vector<std::string> m_paths;
};

} // namespace ui
