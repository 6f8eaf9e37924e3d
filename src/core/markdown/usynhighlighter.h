#pragma once
// Base class of the editor's line highlighters, with their text attributes. No Qt here: a
// highlighter reads one line of UTF-8 bytes and hands out tokens as byte ranges; THighlighterBridge
// (usynhighlighterbridge.h) paints them into the editor.
//
// Use: SetLine(text, n); while (!GetEol()) { ...GetTokenPos(), GetTokenEx(),
// GetTokenAttribute()...; Next(); }

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TSynColor {
  std::uint8_t R = 0, G = 0, B = 0;
  friend bool operator==(const TSynColor &, const TSynColor &) = default;
};

// Font style bits; combine with |.
enum TSynFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TSynFontStyles = unsigned;

// Colours and font style of one kind of token. A colour that is not set leaves the editor's own.
class TSynHighlighterAttributes {
public:
  // name is shown to the user; storedName identifies the attribute (unique per highlighter).
  TSynHighlighterAttributes(std::string name, std::string storedName);

  const std::string &Name() const { return FName; }
  const std::string &StoredName() const { return FStoredName; }

  const std::optional<TSynColor> &Foreground() const { return FForeground; }
  const std::optional<TSynColor> &Background() const { return FBackground; }
  TSynFontStyles Style() const { return FStyle; }
  void SetForeground(std::optional<TSynColor> color);
  void SetBackground(std::optional<TSynColor> color);
  void SetStyle(TSynFontStyles style);
  // True when the attribute changes nothing about how text looks.
  bool IsPlain() const { return !FForeground && !FBackground && FStyle == 0; }

  // Called after every real change of colour or style.
  void SetOnChange(std::function<void()> onChange) { FOnChange = std::move(onChange); }

private:
  void Changed();

  std::string FName, FStoredName;
  std::optional<TSynColor> FForeground, FBackground;
  TSynFontStyles FStyle = 0;
  std::function<void()> FOnChange;
};

using TSynIdentChars = std::bitset<256>;

class TSynCustomHighlighter {
public:
  TSynCustomHighlighter();
  virtual ~TSynCustomHighlighter();
  TSynCustomHighlighter(const TSynCustomHighlighter &) = delete;
  TSynCustomHighlighter &operator=(const TSynCustomHighlighter &) = delete;

  // --- scanning one line ---
  // Starts scanning a new line (UTF-8, without line break) and scans its first token. The
  // highlighter keeps its own copy of the bytes.
  virtual void SetLine(std::string_view line, int lineNumber);
  virtual bool GetEol() const = 0;
  virtual void Next() = 0;
  virtual int GetTokenKind() const = 0;
  // 0-based byte index of the current token in the line.
  virtual int GetTokenPos() const = 0;
  // The current token's bytes, without copying: start and length in bytes.
  virtual void GetTokenEx(const char *&tokenStart, int &tokenLength) const = 0;
  // A copy of the current token's bytes.
  virtual std::string GetToken() const = 0;
  // Never null while GetEol() is false.
  virtual TSynHighlighterAttributes *GetTokenAttribute() const = 0;

  // Whether the current token is prose, which spell checking looks at (not code or an address).
  virtual bool TokenHoldsProse() const { return true; }

  // State carried from one line to the next; line-based highlighters keep the default (none).
  virtual int GetRange() const { return 0; }
  virtual void SetRange(int range) { (void)range; }
  virtual void ResetRange() {}

  // The editor's ground is dark (or light again): a highlighter with colours of its own takes the
  // set that reads on it. Default: nothing changes.
  virtual void SetDarkGround(bool dark) { (void)dark; }

  // --- fixed properties ---
  virtual std::string GetLanguageName() const = 0;
  // Bytes that belong to words (for word boundaries). Default: letters, digits and "_".
  virtual TSynIdentChars GetIdentChars() const;
  // In the form "Description (*.a,*.b)|*.a;*.b".
  const std::string &DefaultFilter() const { return FDefaultFilter; }
  void SetDefaultFilter(std::string filter) { FDefaultFilter = std::move(filter); }

  // --- attributes, in the order they were added ---
  int AttrCount() const { return static_cast<int>(FAttributes.size()); }
  TSynHighlighterAttributes *Attribute(int index) const { return FAttributes.at(index).get(); }
  TSynHighlighterAttributes *AttributeByStoredName(std::string_view storedName) const;

  // --- change notification: any attribute change tells every listener (editors repaint) ---
  // onDestroy runs when the highlighter goes away first, so an editor can drop its pointer.
  int AddChangeListener(std::function<void()> onChange, std::function<void()> onDestroy = {});
  void RemoveChangeListener(int id);

protected:
  // Creates an attribute owned by this highlighter, wired to the change handler. Throws
  // std::invalid_argument when the stored name is already taken.
  TSynHighlighterAttributes *AddAttribute(std::string name, std::string storedName);
  void DefHighlightChange();
  // Changes made between these two reach the listeners once, at the end.
  void BeginUpdate();
  void EndUpdate();

private:
  std::vector<std::unique_ptr<TSynHighlighterAttributes>> FAttributes;
  struct TListener {
    int Id;
    std::function<void()> OnChange, OnDestroy;
  };
  std::vector<TListener> FListeners;
  int FNextListenerId = 1;
  int FUpdating = 0;
  bool FChangedWhileUpdating = false;
  std::string FDefaultFilter;
};
