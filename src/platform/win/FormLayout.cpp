/*
 * Builds a form from its layout text. ReadFormLayout finds the RCDATA resource named after the
 * form's class in upper case and parses it. It sets the form's own properties, creates the form's
 * window and only then makes each child control, because a child needs its parent's handle. Every
 * property goes through ReadProperty, so any failure comes out as one EReadError naming the
 * component and the property. Construct runs the read, then ScaleFormLayout, then OnCreate, so the
 * handler sees the finished, scaled form.
 */
#include "FormLayout.h"

#include "BmpButton.h"
#include "ExtCtrls.h"
#include "Form.h"
#include "FormResources.h"
#include "FormText.h"
#include "Graphics.h"
#include "Scoped.h"
#include "SysUtils.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace {

// The class factory: the control classes a layout may name.
std::unique_ptr<TControl> MakeControl(const std::string& className)
{
    // Only these two classes can be made; any other class name stops the whole read with Exception
    // rather than EReadError.
    if (className == "TImage")
        return std::make_unique<TImage>();
    if (className == "TRzBmpButton")
        return std::make_unique<TRzBmpButton>();
    throw Exception(FormatText("Class %s not found", {className}));
}

// Sets one property through set, which is false for a property the class does
// not know. A failure names the component and the property.
template <class Set> void ReadProperty(const std::string& component, const std::string& name, Set set)
{
    // The unknown-property error thrown inside the try is caught by the handler below as well, so
    // its text ends up inside the same component-and-property wrapping as every other failure.
    try {
        if (!set())
            throw EReadError(FormatText(SUnknownProperty, {name}));
    } catch (const EReadError& e) {
        throw EReadError(FormatText(SPropertyError, {component, name, e.Message()}));
    }
}

void ReadControl(TForm& form, const TFormObject& object, const TFormResources& resources)
{
    // An unknown class throws here, before anything is added to the form.
    std::unique_ptr<TControl> control = MakeControl(object.ClassName);
    control->Name = object.Name;
    control->Parent = &form;
    // Null for a graphic control, so OnMouseEnter on one is not bound here and falls through to
    // the class's own SetProperty.
    auto* windowed = dynamic_cast<TWinControl*>(control.get());
    for (const auto& [name, value] : object.Properties)
        ReadProperty(object.Name, name, [&] {
            if (name == "OnClick")
                control->OnClick = BoundHandler(form.NotifyMethod(value), value);
            else if (name == "OnMouseEnter" && windowed)
                windowed->OnMouseEnter = BoundHandler(form.NotifyMethod(value), value);
            else
                return control->SetProperty(name, value, resources);
            return true;
        });
    // Bound before the move below, while control still holds the object; after the move it is
    // empty.
    form.BindComponent(object.Name, control.get());
    form.AddComponent(std::move(control));
}

// The height of the text "0" in the form's font, sized for the screen.
int MeasuredTextHeight(const TForm& form)
{
    // The scoped wrappers end in reverse order: the font is deselected, then deleted, then the
    // screen DC is released.
    ScopedGetDC screen(nullptr);
    int dpi = GetDeviceCaps(screen.Get(), LOGPIXELSY);
    // Font.Height is given for 96 pixels per inch; at 120 dpi, -11 becomes MulDiv(-11, 120, 96) =
    // -14, which is -13.75 rounded.
    int height = dpi != 96 ? MulDiv(form.Font.Height, dpi, 96) : form.Font.Height;
    ScopedGdiObject<HFONT> font(CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                            form.Font.Name.c_str()));
    ScopedSelectObject select(screen.Get(), font.Get());
    SIZE size{};
    GetTextExtentPoint32A(screen.Get(), "0", 1, &size);
    return size.cy;
}

} // namespace

void ReadFormLayout(TForm& form, const TFormResources& resources)
{
    std::string resourceName = form.ClassName();
    // The cast to unsigned char keeps toupper defined for bytes above 127; a class TMainForm reads
    // the resource TMAINFORM.
    std::transform(resourceName.begin(), resourceName.end(), resourceName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    std::vector<std::uint8_t> text = resources.Bytes(resourceName);
    ReadFormLayout(form, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()),
                   resources);
}

void ReadFormLayout(TForm& form, std::string_view text, const TFormResources& resources)
{
    TFormObject layout = ParseFormText(text);
    for (const auto& [name, value] : layout.Properties)
        ReadProperty(layout.Name, name, [&] { return form.SetProperty(name, value); });
    form.Name = layout.Name;
    // The window exists before any child is read, so each child's parent handle is valid.
    form.CreateHandle();
    for (const TFormObject& child : layout.Children)
        ReadControl(form, child, resources);
}

void ScaleFormLayout(TForm& form)
{
    const int measured = MeasuredTextHeight(form);
    const int designed = form.TextHeight;
    int width = form.ClientWidth(), height = form.ClientHeight();
    // A measurement of 0, or one equal to the designed height, leaves every size as the layout
    // gave it.
    if (measured > 0 && measured != designed) {
        width = ScaleEdge(width, measured, designed);
        height = ScaleEdge(height, measured, designed);
        for (const auto& c : form.Components()) {
            int l = ScaleEdge(c->Left, measured, designed), t = ScaleEdge(c->Top, measured, designed);
            // Right and bottom are scaled as edges and the size is taken as their difference, so
            // controls that touch in the layout still meet at the scaled edge.
            int r = ScaleEdge(c->Left + c->Width, measured, designed);
            int b = ScaleEdge(c->Top + c->Height, measured, designed);
            c->SetBounds(l, t, r - l, b - t);
        }
    }
    // Runs even when nothing was scaled, so the window always takes the layout's client size.
    form.SetClientSize(width, height);
}

void TForm::Construct(HINSTANCE module)
{
    ReadFormLayout(*this, TFormResources(module));
    ScaleFormLayout(*this);
    FireEvent(OnCreate, this);
}
