// The application object: the application window of class "TApplication"
// (zero-sized; it carries the program's taskbar button and its text is the
// application title), the forms it creates and owns, the message loop with
// the keys that move the focus, minimising and restoring the application, and
// the default handling of an exception that left an event handler: the error
// box. The application installs that handling for the controls
// (SetEventExceptionHandler) while it exists.
#pragma once

#include "Form.h"

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TApplication : public TComponent {
public:
    TApplication();
    ~TApplication() override;
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    HWND Handle() const { return handle_; }
    std::string ExeName() const;
    std::string Title() const;
    void SetTitle(const std::string& title);
    TForm* MainForm() const { return mainForm_; }

    void Initialize() {}
    // Creates a form of class T from its layout; the first one created
    // becomes the main form.
    template <class T> void CreateForm(T*& reference)
    {
        auto form = std::make_unique<T>();
        reference = form.get();
        TForm* raw = form.get();
        forms_.push_back(std::move(form));
        raw->Construct(instance_);
        if (!mainForm_)
            mainForm_ = raw;
    }
    // Shows the main form and runs the message loop until Terminate.
    void Run();
    void Terminate();
    void Minimize();
    void Restore();
    // Destroys the forms, newest first, as the end of the program does.
    void DestroyForms();

    // When set, an exception that left an event handler goes here instead of
    // to the error box. The program itself never sets it.
    std::function<void(TObject* Sender, const std::exception& E)> OnException;
    // The default handling of an exception that left an event handler.
    void HandleException(const std::exception& e);
    // The error box: the message with its full stop rule, the title as
    // caption, the stop icon, owned by the active window.
    void ShowException(const std::string& message);

private:
    static LRESULT CALLBACK StandardWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    template <class T> friend LRESULT CALLBACK WindowProcedure(HWND, UINT, WPARAM, LPARAM);
    LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
    // The window's messages, one handler each; true when the message has
    // been handled.
    bool SystemCommand(WPARAM command);
    void Resized(WPARAM type);
    void Activated(WORD state);
    void CloseMainForm();
    // Tab, Shift+Tab and the arrow keys move the focus within a form; true
    // when the message was such a key and has been handled.
    bool HandleNavigationKey(const MSG& msg);
    // The window of ours that can take input: an open modal box, else the
    // main form; null when neither is shown and enabled.
    HWND InputWindow() const;
    void BringInputWindowForward();

    HINSTANCE instance_;
    HWND handle_ = nullptr;
    TForm* mainForm_ = nullptr;
    std::vector<std::unique_ptr<TForm>> forms_;
    std::vector<HWND> hiddenByMinimize_;
    bool minimized_ = false;
};

// The program's one application object, as the framework's model has it.
extern TApplication* Application;
