// The launcher window's own layout, read from the program's stored resource as
// the program reads it: every handler it names is bound to the window, and
// every component reaches its field. A renamed handler would otherwise leave
// a dead button that only a person would notice.
#include "Application.h"
#include "FormLayout.h"
#include "FormResources.h"
#include "FormText.h"
#include "Mian.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

bool IsEvent(const std::string& property)
{
    return property.starts_with("On");
}

// Whether the event that the layout names on a component has a handler.
bool Bound(const TFrmMain& form, const std::string& component, const std::string& event)
{
    if (component == form.Name) {
        if (event == "OnCreate")
            return bool(form.OnCreate);
        if (event == "OnDestroy")
            return bool(form.OnDestroy);
        if (event == "OnPaint")
            return bool(form.OnPaint);
        if (event == "OnMouseLeave")
            return bool(form.OnMouseLeave);
        if (event == "OnMouseMove")
            return bool(form.OnMouseMove);
        ADD_FAILURE() << "an event of the form this test does not know: " << event;
        return false;
    }
    for (const auto& c : form.Components()) {
        if (c->Name != component)
            continue;
        if (event == "OnClick")
            return bool(c->OnClick);
        if (auto* windowed = dynamic_cast<const TWinControl*>(c.get()); windowed && event == "OnMouseEnter")
            return bool(windowed->OnMouseEnter);
        ADD_FAILURE() << "an event of " << component << " this test does not know: " << event;
        return false;
    }
    ADD_FAILURE() << "no component " << component;
    return false;
}

} // namespace

TEST(LauncherLayout, EveryHandlerItNamesIsBoundAndEveryComponentReachesItsField)
{
    TApplication app; // the owner of the form's window
    const TFormResources resources(GetModuleHandleW(nullptr));
    TFrmMain form; // its layout only: no creation event, which loads the skin
    ReadFormLayout(form, resources);

    const std::vector<std::uint8_t> bytes = resources.Bytes("TFRMMAIN");
    const TFormObject layout =
        ParseFormText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    std::vector<const TFormObject*> objects{&layout};
    for (const TFormObject& child : layout.Children)
        objects.push_back(&child);
    int named = 0;
    for (const TFormObject* object : objects)
        for (const auto& [property, handler] : object->Properties)
            if (IsEvent(property)) {
                ++named;
                EXPECT_TRUE(Bound(form, object->Name, property))
                    << object->Name << "." << property << " = " << handler;
            }
    EXPECT_GT(named, 0) << "the layout names no handler at all";

    const std::pair<const char*, const TControl*> fields[] = {
        {"Image", form.Image},
        {"btnClose", form.btnClose},
        {"btnDVDRipper", form.btnDVDRipper},
        {"btnVideoConverter", form.btnVideoConverter},
        {"btnDVDCreater", form.btnDVDCreater},
        {"btnAudioConverter", form.btnAudioConverter},
        {"btnPurchase", form.btnPurchase},
        {"btnHomepage", form.btnHomepage},
        {"btnMin", form.btnMin},
    };
    for (const auto& [name, field] : fields)
        EXPECT_NE(field, nullptr) << name;
}
