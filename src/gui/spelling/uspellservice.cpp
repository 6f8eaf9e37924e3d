/*
 * Builds the shared checker from the chosen languages. Reload starts a thread for dictionaries not
 * read yet; that thread changes no member and posts its result to the service's own thread, where
 * Loaded stores it and BuildChecker swaps the checker. The members therefore need no lock as long
 * as callers stay on that thread.
 */
#include "gui/spelling/uspellservice.h"

#include "gui/spelling/uhunspelldictionary.h"
#include "gui/spelling/uspellchecker.h"
#include "gui/spelling/uspellsettings.h"

#include <QCoreApplication>
#include <QMetaObject>

TSpellService &TSpellService::Instance() {
  static TSpellService service;
  return service;
}

TSpellService::TSpellService() {
  connect(&SpellSettingsChanged(), &TSpellSettingsSignal::Changed, this, &TSpellService::Reload);
  Reload();
}

TSpellService::~TSpellService() {
  // Destroying a joinable std::thread ends the program, and the loader still uses this.
  if (FLoader.joinable())
    FLoader.join();
}

void TSpellService::Reload() {
  FLanguages = GetSpellLanguages();
  QStringList missing;
  for (const QString &language : FLanguages)
    if (!FDictionaries.count(language))
      missing.append(language);
  // Outdates the loads started earlier: Loaded keeps their dictionaries but builds a checker only
  // for the newest number.
  const int generation = ++FGeneration;
  if (missing.isEmpty()) {
    BuildChecker();
    return;
  }
  if (FLoader.joinable())
    FLoader.join();
  FLoader = std::thread([this, generation, missing] {
    std::map<QString, std::shared_ptr<ISpellDictionary>> read;
    for (const QString &language : missing)
      read[language] = THunspellDictionary::Open(language); // null: not installed
    QMetaObject::invokeMethod(
        this, [this, generation, read] { Loaded(generation, read); }, Qt::QueuedConnection);
  });
}

void TSpellService::WaitReady() {
  if (FLoader.joinable())
    FLoader.join();
  // After the join the result is only queued, so it is delivered here without waiting for the
  // event loop.
  QCoreApplication::sendPostedEvents(this);
}

void TSpellService::Loaded(int generation,
                           std::map<QString, std::shared_ptr<ISpellDictionary>> dictionaries) {
  for (auto &[language, dictionary] : dictionaries)
    FDictionaries.emplace(language, std::move(dictionary));
  if (generation == FGeneration)
    BuildChecker();
}

void TSpellService::BuildChecker() {
  std::vector<std::shared_ptr<ISpellDictionary>> dictionaries;
  for (const QString &language : FLanguages)
    if (const auto it = FDictionaries.find(language); it != FDictionaries.end() && it->second)
      dictionaries.push_back(it->second);
  // Held until the function ends, so listeners of CheckerChanged can let go of the old checker
  // while it still exists.
  std::unique_ptr<TSpellChecker> old = std::move(FChecker);
  if (!dictionaries.empty()) {
    auto personal = std::make_unique<TPersonalWordList>();
    personal->Load();
    FChecker = std::make_unique<TSpellChecker>(std::move(dictionaries), std::move(personal));
  }
  emit CheckerChanged();
}
