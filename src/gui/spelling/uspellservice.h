#pragma once
// TSpellService: the one spell checker of the program, for the languages the settings choose.
// A dictionary takes a few hundred milliseconds to read, so it is read once, on a thread of its
// own; the checker appears when it is ready (CheckerChanged) and follows a change of the settings.

#include <QObject>
#include <QStringList>

#include <map>
#include <memory>
#include <thread>

class ISpellDictionary;
class TSpellChecker;

class TSpellService : public QObject {
  Q_OBJECT
public:
  static TSpellService &Instance();
  ~TSpellService() override;

  // Null while the dictionaries are read, or when no chosen language is installed.
  TSpellChecker *Checker() const { return FChecker.get(); }
  // Blocks until the dictionaries being read are in (tests and benchmarks).
  void WaitReady();
  // Reads the settings again now (also done when SetSpellLanguages changes them).
  void Reload();

signals:
  void CheckerChanged();

private:
  TSpellService();
  void Loaded(int generation, std::map<QString, std::shared_ptr<ISpellDictionary>> dictionaries);
  void BuildChecker();

  QStringList FLanguages;
  std::map<QString, std::shared_ptr<ISpellDictionary>> FDictionaries; // read so far, by code
  std::unique_ptr<TSpellChecker> FChecker;
  std::thread FLoader;
  int FGeneration = 0;
};
