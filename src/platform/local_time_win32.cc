/*
 * Converts between UTC seconds and local wall-clock time with the Windows time zone calls. Both
 * directions fetch the current zone afresh, turn the civil time into a SYSTEMTIME, pick the rules
 * for its year and let Windows apply them. When a step after fetching the zone fails, they fall
 * back to the standard offset, which ignores summer time.
 */
#include <windows.h>

#include "platform/local_time.h"

namespace platform {
namespace {

// The zone's rules come from GetDynamicTimeZoneInformation, taken for the year in question
// (GetTimeZoneInformationForYear), so that past years follow their own summer-time dates.
// SYSTEMTIME, and with it the conversions, covers the years 1601 to 30827; outside them the
// zone's standard offset stands in.
constexpr int64_t kFirstYear = 1601;
constexpr int64_t kLastYear = 30827;

bool currentZone(DYNAMIC_TIME_ZONE_INFORMATION& zone) {
  return GetDynamicTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID;
}

bool rulesForYear(DYNAMIC_TIME_ZONE_INFORMATION& zone, WORD year, TIME_ZONE_INFORMATION& rules) {
  return GetTimeZoneInformationForYear(year, &zone, &rules);
}

int standardOffset(const DYNAMIC_TIME_ZONE_INFORMATION& zone) {
  // Windows counts the bias in minutes from local time to UTC, hence the sign change: a Bias of
  // -60 with a StandardBias of 0 gives 3600.
  return -static_cast<int>(zone.Bias + zone.StandardBias) * 60;
}

bool toSystemTime(const text::Civil& c, SYSTEMTIME& st) {
  // The range check comes first because the casts to WORD below would silently wrap a year that
  // does not fit. A leap second, 60, is refused too.
  if (c.year < kFirstYear || c.year > kLastYear || !text::validDate(c.year, c.month, c.day) ||
      c.hour < 0 || c.hour > 23 || c.minute < 0 || c.minute > 59 || c.second < 0 || c.second > 59) {
    return false;
  }
  st = {};
  st.wYear = static_cast<WORD>(c.year);
  st.wMonth = static_cast<WORD>(c.month);
  st.wDay = static_cast<WORD>(c.day);
  st.wHour = static_cast<WORD>(c.hour);
  st.wMinute = static_cast<WORD>(c.minute);
  st.wSecond = static_cast<WORD>(c.second);
  // Day of the week, 0 for Sunday: 1970-01-01 was a Thursday.
  int64_t days = text::secondsFromCivil(c) / 86400;
  int64_t weekday = (days + 4) % 7;
  st.wDayOfWeek = static_cast<WORD>(weekday < 0 ? weekday + 7 : weekday);
  return true;
}

// Reads the fields as if they were UTC, whatever zone they are in; LocalOffset relies on this.
int64_t secondsOf(const SYSTEMTIME& st) {
  text::Civil c;
  c.year = st.wYear;
  c.month = st.wMonth;
  c.day = st.wDay;
  c.hour = st.wHour;
  c.minute = st.wMinute;
  c.second = st.wSecond;
  return text::secondsFromCivil(c);
}

class SystemTimeZone final : public TimeZone {
 public:
  int LocalOffset(text::Time t) const override;
  text::Time FromLocal(const text::Civil& local) const override;
};

}  // namespace

int SystemTimeZone::LocalOffset(text::Time t) const {
  DYNAMIC_TIME_ZONE_INFORMATION zone;
  if (!currentZone(zone)) return 0;
  SYSTEMTIME utc, local;
  TIME_ZONE_INFORMATION rules;
  if (toSystemTime(text::civilFromSeconds(t.sec), utc) && rulesForYear(zone, utc.wYear, rules) &&
      SystemTimeToTzSpecificLocalTime(&rules, &utc, &local)) {
    // Local fields read as UTC, less the true instant, leave the offset: 13:00 local at 12:00 UTC
    // gives 3600.
    return static_cast<int>(secondsOf(local) - t.sec);
  }
  return standardOffset(zone);
}

text::Time SystemTimeZone::FromLocal(const text::Civil& local) const {
  const int64_t wall = text::secondsFromCivil(local);
  DYNAMIC_TIME_ZONE_INFORMATION zone;
  // Without a zone the wall time is taken as UTC, matching the 0 that LocalOffset returns.
  if (!currentZone(zone)) return text::Time{wall, local.nsec};
  SYSTEMTIME st, utc;
  TIME_ZONE_INFORMATION rules;
  if (toSystemTime(local, st) && rulesForYear(zone, st.wYear, rules) &&
      TzSpecificLocalTimeToSystemTime(&rules, &st, &utc)) {
    // The nanoseconds bypass SYSTEMTIME, which holds only milliseconds.
    return text::Time{secondsOf(utc), local.nsec};
  }
  int64_t sec;
  // Local time is UTC plus the offset, so the offset is subtracted; if that overflows, the wall
  // time stands unadjusted.
  if (__builtin_sub_overflow(wall, int64_t{standardOffset(zone)}, &sec)) sec = wall;
  return text::Time{sec, local.nsec};
}

const TimeZone& systemTimeZone() {
  static const SystemTimeZone zone;
  return zone;
}

}  // namespace platform
