#include "platform/oleaut/locale.h"

#include <atomic>

#include "platform/oleaut/com_error.h"

namespace orvane {

namespace {

constexpr LocaleInfo kLocales[] = {
    {kLocaleEnglishUS, L'.', L',', L'/', L"MDY", true, L"AM", L"PM", L"True", L"False",
     L"M/d/yyyy", L"h:mm:ss tt"},
    {kLocaleEnglishUK, L'.', L',', L'/', L"DMY", false, L"AM", L"PM", L"True", L"False",
     L"dd/MM/yyyy", L"HH:mm:ss"},
    {kLocaleGerman, L',', L'.', L'.', L"DMY", false, L"", L"", L"Wahr", L"Falsch",
     L"dd.MM.yyyy", L"HH:mm:ss"},
};

std::atomic<Lcid> g_userLocale{kLocaleEnglishUS};

const LocaleInfo* findLocale(Lcid lcid) noexcept {
  // Sort-order and sub-language bits above the language identifier do not change the rules.
  const Lcid language = lcid & 0xFFFF;
  for (const LocaleInfo& info : kLocales) {
    if (info.lcid == language) return &info;
  }
  return nullptr;
}

}  // namespace

Lcid conversionLocale() noexcept { return kLocaleEnglishUS; }

Lcid userLocale() noexcept { return g_userLocale.load(std::memory_order_relaxed); }

void setUserLocale(Lcid lcid) {
  if (!findLocale(lcid)) throw ComError(E_INVALIDARG, L"Unknown locale identifier");
  g_userLocale.store(lcid & 0xFFFF, std::memory_order_relaxed);
}

const LocaleInfo& localeInfo(Lcid lcid) {
  if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == 0) lcid = userLocale();
  if (lcid == LOCALE_INVARIANT) lcid = kLocaleEnglishUS;
  const LocaleInfo* info = findLocale(lcid);
  if (!info) throw ComError(E_INVALIDARG, L"Unknown locale identifier");
  return *info;
}

}  // namespace orvane
