/*
 * Keeps the text attributes of a highlighter and tells its listeners when one of them changes. A
 * setter that really alters a colour or style calls the attribute's callback, which AddAttribute
 * wires to DefHighlightChange, and that either calls the listeners or, between BeginUpdate and
 * EndUpdate, only notes that something changed. Scanning is left to derived classes.
 */
#include "core/markdown/usynhighlighter.h"

#include <algorithm>
#include <stdexcept>

TSynHighlighterAttributes::TSynHighlighterAttributes(std::string name, std::string storedName)
    : FName(std::move(name)), FStoredName(std::move(storedName)) {}

void TSynHighlighterAttributes::SetForeground(std::optional<TSynColor> color) {
  if (FForeground != color) {
    FForeground = color;
    Changed();
  }
}

void TSynHighlighterAttributes::SetBackground(std::optional<TSynColor> color) {
  if (FBackground != color) {
    FBackground = color;
    Changed();
  }
}

void TSynHighlighterAttributes::SetStyle(TSynFontStyles style) {
  if (FStyle != style) {
    FStyle = style;
    Changed();
  }
}

void TSynHighlighterAttributes::Changed() {
  if (FOnChange)
    FOnChange();
}

TSynCustomHighlighter::TSynCustomHighlighter() = default;
TSynCustomHighlighter::~TSynCustomHighlighter() {
  // Emptying the member first lets an OnDestroy callback call RemoveChangeListener without
  // disturbing this loop.
  const auto listeners = std::move(FListeners);
  for (const TListener &listener : listeners)
    if (listener.OnDestroy)
      listener.OnDestroy();
}

void TSynCustomHighlighter::SetLine(std::string_view line, int lineNumber) {
  (void)line;
  (void)lineNumber;
}

TSynIdentChars TSynCustomHighlighter::GetIdentChars() const {
  TSynIdentChars chars;
  // Bytes from 128 up stay unset, so the bytes of a non-ASCII UTF-8 letter count as word breaks
  // unless a derived class overrides this.
  for (int c = 0; c < 256; ++c)
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_')
      chars.set(c);
  return chars;
}

TSynHighlighterAttributes *
TSynCustomHighlighter::AttributeByStoredName(std::string_view storedName) const {
  for (const auto &attribute : FAttributes)
    if (attribute->StoredName() == storedName)
      return attribute.get();
  return nullptr;
}

TSynHighlighterAttributes *TSynCustomHighlighter::AddAttribute(std::string name,
                                                               std::string storedName) {
  if (AttributeByStoredName(storedName))
    throw std::invalid_argument("AddAttribute: duplicate attribute name \"" + storedName + "\"");
  FAttributes.push_back(
      std::make_unique<TSynHighlighterAttributes>(std::move(name), std::move(storedName)));
  TSynHighlighterAttributes *attribute = FAttributes.back().get();
  // Capturing this is sound because the highlighter owns the attribute and can be neither copied
  // nor moved.
  attribute->SetOnChange([this] { DefHighlightChange(); });
  return attribute;
}

void TSynCustomHighlighter::BeginUpdate() {
  ++FUpdating;
}

void TSynCustomHighlighter::EndUpdate() {
  // Pairs may nest: after two BeginUpdate calls and a change, the first EndUpdate takes the count
  // from 2 to 1 silently, and the second reaches 0 and notifies. A surplus EndUpdate does nothing.
  if (FUpdating > 0 && --FUpdating == 0 && FChangedWhileUpdating) {
    FChangedWhileUpdating = false;
    DefHighlightChange();
  }
}

void TSynCustomHighlighter::DefHighlightChange() {
  if (FUpdating > 0) {
    FChangedWhileUpdating = true;
    return;
  }
  // A listener may remove itself while being told; walk a copy.
  const auto listeners = FListeners;
  for (const TListener &listener : listeners)
    if (listener.OnChange)
      listener.OnChange();
}

int TSynCustomHighlighter::AddChangeListener(std::function<void()> onChange,
                                             std::function<void()> onDestroy) {
  // Ids are not reused after removal, so an old id cannot remove a newer listener.
  const int id = FNextListenerId++;
  FListeners.push_back({id, std::move(onChange), std::move(onDestroy)});
  return id;
}

void TSynCustomHighlighter::RemoveChangeListener(int id) {
  std::erase_if(FListeners, [id](const TListener &listener) { return listener.Id == id; });
}
