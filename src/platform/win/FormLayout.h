// Reading a form's layout: the layout text (FormText.h) stored as a resource
// of the program under the form's class name in upper case, the controls it
// names made by their class, their properties set and their events bound by
// name to the form's published methods; then the layout scaled to the text
// height that the form's font measures on this screen.
#pragma once

#include <string_view>

class TForm;
class TFormResources;

// Makes the form's window and controls from its layout resource. Raises
// EReadError for a malformed layout and for a property that does not bind: one
// the class does not know, a value it cannot take, a handler the form does not
// publish ("Error reading btnClose.OnClick: Method btnCloseClik does not
// exist"); Exception for a class it cannot make.
void ReadFormLayout(TForm& form, const TFormResources& resources);
// The same from the layout's text; pictures it names come from resources.
void ReadFormLayout(TForm& form, std::string_view text, const TFormResources& resources);

// When the screen's density is not 96 pixels per inch the font is first sized
// for it; when the font then measures another text height than the layout was
// made with, the client size and every control's edges follow that height.
// Pictures are never scaled.
void ScaleFormLayout(TForm& form);
