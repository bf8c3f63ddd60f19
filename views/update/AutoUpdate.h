#pragma once
// The update check's generic part: its settings, its schedule, reading the
// server's answer and comparing versions. The maker's part
// (VantoraRegistrationUpdate.h) knows the addresses and makes the request.
//
// Main thread only.

#include "framework/DateTimeTools.h"
#include "framework/Properties.h"

#include <cstdint>
#include <functional>
#include <string>

class TAutoUpdateProperties : public TProperties {
  BV_CLASS(TAutoUpdateProperties, TProperties)
public:
  TAutoUpdateProperties() = default;

  // After the base class's data: a sub-chunk with CheckInterval and
  // AutoCheck, one with LastCheck, one with UpdateAvailable.
  bool SaveToOrvStream(TOrvStream* stream) override;
  bool LoadFromOrvStream(TOrvStream* stream) override;

  // The day of the last answered request; -1.0 = never.
  TDateTime LastCheck = -1.0;
  // Days between automatic checks.
  std::int32_t CheckInterval = 1;
  bool AutoCheck = true;
  // The last answer named a newer version.
  bool UpdateAvailable = false;
};

// A version compared part by part: the text up to the next "." or, for the
// last part, up to the first blank, read as an integer (an empty or
// non-numeric part is 0 and counts as missing). Ends with 0 at the first
// place where both parts are missing; otherwise the first difference a - b
// that is not 0. So "2.1" > "2.0.08" and "2.0.8" = "2.0.08".
int CompareVersions(const std::string& a, const std::string& b);
// The value of the "version" line (name without regard to case) of an
// answer of name=value lines; empty when there is none.
std::string VersionOfAnswer(const std::string& answer);

class TAutoUpdate {
public:
  // properties: not owned; must outlive the object.
  explicit TAutoUpdate(TAutoUpdateProperties* properties);
  virtual ~TAutoUpdate();
  TAutoUpdate(const TAutoUpdate&) = delete;
  TAutoUpdate& operator=(const TAutoUpdate&) = delete;

  // Due when never checked, when LastCheck lies CheckInterval days or more
  // back, or when it lies in the future (a clock set back).
  virtual bool IsDue();
  // Starts the request; nothing when one runs.
  virtual void StartCheck() = 0;
  virtual bool OpenUpdatePage() = 0;
  virtual bool AskUser();
  virtual bool IsNewer(const std::string& text) = 0;
  // The server's text, in the main thread: an empty one changes nothing;
  // otherwise UpdateAvailable follows it (raising the event and asking the
  // user when newer) and LastCheck becomes today.
  virtual void ReplyReceived(const std::string& text);
  virtual std::string GetQueryURL() = 0;
  virtual std::string GetUpdatePageURL() = 0;

  // Stores both flags; checks when forced or AutoCheck is on.
  void Start(bool forced, bool showAlways);
  // A request when forced or due; otherwise the notice of an earlier answer.
  void Check();
  bool ShowUpdateDialog() { return AskUser(); }

  TAutoUpdateProperties* Properties() const { return FProperties; }
  bool Forced() const { return FForced; }
  bool ShowAlways() const { return FShowAlways; }
  std::function<void()> OnUpdateAvailable;

  // Today's date; the replaceable clock of the tests when set.
  static TDateTime TodayDate();
  static std::function<TDateTime()> TodaySource;

protected:
  void DoUpdateAvailable();

private:
  TAutoUpdateProperties* FProperties;
  bool FForced = false;
  bool FShowAlways = false;
};
