/*
 * Gives the editor the service's current checker at construction and again whenever the service
 * signals CheckerChanged.
 */
#include "gui/spelling/ueditorspelling.h"

#include "gui/editor/uhushleafeditor.h"
#include "gui/spelling/uspellchecker.h"
#include "gui/spelling/uspellservice.h"

TEditorSpelling::TEditorSpelling(THushleafEditor *editor) : QObject(editor), FEditor(editor) {
  connect(&TSpellService::Instance(), &TSpellService::CheckerChanged, this,
          &TEditorSpelling::Attach);
  // The signal only tells of later changes, so the present checker is fetched here.
  Attach();
}

void TEditorSpelling::Attach() {
  if (FEditor)
    FEditor->SetSpellChecker(TSpellService::Instance().Checker());
}

void TEditorSpelling::Forget() {
  if (TSpellChecker *checker = TSpellService::Instance().Checker())
    checker->Forget();
}
