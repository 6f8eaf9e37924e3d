#pragma once
// TEditorSpelling: keeps an editor on the program's spell checker (uspellservice.h), through its
// changes of language.

#include <QObject>
#include <QPointer>

class THushleafEditor;

class TEditorSpelling : public QObject {
  Q_OBJECT
public:
  explicit TEditorSpelling(THushleafEditor *editor);

  // Drops what the checker remembers of the text shown so far (call when the text goes).
  void Forget();

private:
  void Attach();

  QPointer<THushleafEditor> FEditor;
};
