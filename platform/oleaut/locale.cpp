/*
 * Keeps a constant table of known locales and one process-wide user locale. localeInfo maps the
 * default and invariant identifiers to real ones, findLocale matches the low 16 bits against the
 * table, and unknown identifiers throw ComError E_INVALIDARG.
 */
#include "platform/oleaut/locale.h"

#include <atomic>

#include "platform/oleaut/com_error.h"

namespace orvane {

namespace {

// English month and day names shared by both English entries, in LocaleInfo's field order.
#define ORVANE_ENGLISH_NAMES                                                                  \
  {L"January", L"February", L"March", L"April", L"May", L"June", L"July", L"August",             \
   L"September", L"October", L"November", L"December"},                                          \
      {L"Jan", L"Feb", L"Mar", L"Apr", L"May", L"Jun", L"Jul", L"Aug", L"Sep", L"Oct", L"Nov",    \
       L"Dec"},                                                                                   \
      {L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday"},      \
      {L"Sun", L"Mon", L"Tue", L"Wed", L"Thu", L"Fri", L"Sat"}

// Entries follow LocaleInfo's field order; German has empty AM/PM designators because its clock is
// 24-hour.
constexpr LocaleInfo kLocales[] = {
    {kLocaleEnglishUS, L'.', L',', L'/', L"MDY", true, L"AM", L"PM", L"True", L"False",
     L"M/d/yyyy", L"h:mm:ss tt", ORVANE_ENGLISH_NAMES},
    {kLocaleEnglishUK, L'.', L',', L'/', L"DMY", false, L"AM", L"PM", L"True", L"False",
     L"dd/MM/yyyy", L"HH:mm:ss", ORVANE_ENGLISH_NAMES},
    {kLocaleGerman, L',', L'.', L'.', L"DMY", false, L"", L"", L"Wahr", L"Falsch",
     L"dd.MM.yyyy", L"HH:mm:ss",
     {L"Januar", L"Februar", L"M\u00E4rz", L"April", L"Mai", L"Juni", L"Juli", L"August",
      L"September", L"Oktober", L"November", L"Dezember"},
     {L"Jan", L"Feb", L"M\u00E4r", L"Apr", L"Mai", L"Jun", L"Jul", L"Aug", L"Sep", L"Okt", L"Nov",
      L"Dez"},
     {L"Sonntag", L"Montag", L"Dienstag", L"Mittwoch", L"Donnerstag", L"Freitag", L"Samstag"},
     {L"So", L"Mo", L"Di", L"Mi", L"Do", L"Fr", L"Sa"}},
};

#undef ORVANE_ENGLISH_NAMES

// Relaxed ordering is enough because the identifier is a single value with no other data published
// alongside it.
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
  // The check comes before the store, so an unknown identifier leaves the user locale unchanged;
  // only the masked language is stored.
  if (!findLocale(lcid)) throw ComError(E_INVALIDARG, L"Unknown locale identifier");
  g_userLocale.store(lcid & 0xFFFF, std::memory_order_relaxed);
}

const LocaleInfo& localeInfo(Lcid lcid) {
  // Zero counts as a default along with the user and system default identifiers.
  if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == 0) lcid = userLocale();
  if (lcid == LOCALE_INVARIANT) lcid = kLocaleEnglishUS;
  const LocaleInfo* info = findLocale(lcid);
  if (!info) throw ComError(E_INVALIDARG, L"Unknown locale identifier");
  return *info;
}

}  // namespace orvane
