#pragma once
// A dialog seam for window tests: records every question the window asks and answers from a
// queue written by the test. A question with no answer queued, or of another sort than the next
// answer, fails the test and is answered as cancelled; answers left unused fail it too.

#include "platform/udialogseam.h"

#include <QString>
#include <deque>
#include <vector>

enum class TSeamCall { MessageBox, AskText, OpenFileName, SaveFileName, AskPassword, AskNewPassword };

struct TSeamRequest {
  static TSeamRequest Of(TSeamCall call) {
    TSeamRequest request;
    request.Call = call;
    return request;
  }

  TSeamCall Call = TSeamCall::MessageBox;
  TMsgKind Kind = TMsgKind::Information; // message boxes
  TMsgButtons Buttons = TMsgButtons::OK; // message boxes
  QString Title;                         // caption of the box or dialog
  QString Text;                          // text of the box, prompt of the password dialog
  QString FileName;                      // file dialogs: the name offered
  TFileDialogOptions Options;            // file dialogs
};

class TScriptedDialogs : public IDialogSeam {
public:
  ~TScriptedDialogs() override;

  // Queue the answer to the next question; each returns *this for chaining.
  TScriptedDialogs &Answer(TMsgAnswer answer);     // a message box
  TScriptedDialogs &OpenFile(const QString &name); // the open dialog, confirmed
  TScriptedDialogs &SaveFile(const QString &name); // the save dialog, confirmed
  TScriptedDialogs &Cancel(TSeamCall call);        // a file, text or password dialog, cancelled
  TScriptedDialogs &Password(const QString &password);
  TScriptedDialogs &NewPassword(const QString &password);

  // Everything asked so far, in order.
  const std::vector<TSeamRequest> &Requests() const { return FRequests; }
  const TSeamRequest &Last() const;
  void ClearRequests() { FRequests.clear(); }
  bool AllAnswered() const { return FQueue.empty(); }

  TMsgAnswer MessageBox(QWidget *parent, TMsgKind kind, const QString &title, const QString &text,
                        TMsgButtons buttons) override;
  bool AskText(QWidget *parent, const QString &caption, const QString &prompt,
               const QString &defaultText, QString &text) override;
  bool OpenFileName(QWidget *parent, const TFileDialogOptions &options,
                    QString &fileName) override;
  bool SaveFileName(QWidget *parent, const TFileDialogOptions &options,
                    QString &fileName) override;
  bool AskPassword(QWidget *parent, const QString &title, const QString &prompt,
                   QString &password) override;
  bool AskNewPassword(QWidget *parent, const QString &title, QString &password) override;

private:
  struct TScriptedAnswer {
    TSeamCall Call = TSeamCall::MessageBox;
    TMsgAnswer Button = TMsgAnswer::Cancel;
    bool Confirmed = false;
    QString Value;
  };
  static TScriptedAnswer Cancelled(TSeamCall call);
  void Push(TSeamCall call, TMsgAnswer button, bool confirmed, const QString &value);
  // Records the request and takes the next answer; on a mismatch the answer is "cancelled".
  TScriptedAnswer Take(const TSeamRequest &request);

  std::deque<TScriptedAnswer> FQueue;
  std::vector<TSeamRequest> FRequests;
};

const char *SeamCallName(TSeamCall call);
