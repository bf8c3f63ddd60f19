#pragma once
// The numeric entry field of the option pages, property frames and editor
// dialogs. TJvSpinEdit is the small spin-edit base (Qt's own spin boxes
// rewrite the text while the user types, which the program must not do);
// TVantoSpinEdit decides when a typed value takes effect, clamps values out
// of range with a hint that names the range, and reads a formatted text
// ("1.234,5 s") back while it is being edited.

#include "browser/widgets/NotifyHintInt.h"
#include "framework/StringTools.h"
#include "framework/ui/MessageEvents.h"
#include "platform/Exception.h"

#include <QAbstractSpinBox>
#include <QEvent>

#include <cstdint>
#include <functional>
#include <string>

// A value outside a checked bound.
class ERangeError : public Exception {
public:
  using Exception::Exception;
};

enum TValueType : std::uint8_t { vtInteger, vtFloat, vtHex };

enum TJvCheckOption : std::uint8_t {
  coCheckOnChange = 1,
  coCheckOnExit = 2,
  coCropBeyondLimit = 4,
};
using TJvCheckOptions = std::uint8_t;

// The class library's float format for a format such as ",0.0 s": "0" a
// digit always shown, "#" a digit shown when significant, "." the decimal
// separator, "," anywhere in the number thousands grouping; text before and
// after the number is kept as written ("..." and '...' quote it).
std::string FormatFloatWithFormat(const std::string& format, long double value, const TNumberSeparators& separators);

class TJvSpinEdit : public QAbstractSpinBox {
public:
  explicit TJvSpinEdit(QWidget* parent = nullptr);

  long double Value() { return GetValue(); }
  void SetValueProperty(long double value) { SetValue(value); }
  long double GetMinValue() const { return FMinValue; }
  long double GetMaxValue() const { return FMaxValue; }
  // Setting a bound turns its check on.
  void SetMinValue(long double value);
  void SetMaxValue(long double value);
  bool GetCheckMinValue() const { return FCheckMinValue; }
  bool GetCheckMaxValue() const { return FCheckMaxValue; }
  void SetCheckMinValue(bool value) { FCheckMinValue = value; }
  void SetCheckMaxValue(bool value) { FCheckMaxValue = value; }
  long double GetIncrement() const { return FIncrement; }
  void SetIncrement(long double value) { FIncrement = value; }
  TValueType GetValueType() const { return FValueType; }
  void SetValueType(TValueType value);
  std::int32_t GetDecimal() const { return FDecimal; }
  void SetDecimal(std::int32_t value);
  const std::string& GetDisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(const std::string& value);
  TJvCheckOptions GetCheckOptions() const { return FCheckOptions; }
  void SetCheckOptions(TJvCheckOptions value) { FCheckOptions = value; }

  std::string Text() const;
  void SetText(const std::string& text);
  // The width the style gives the field to show the texts of both bounds
  // whole, the widest values it shows (Qt's own spin boxes are sized so).
  int BoundsTextWidth();

  // The value limited to the bounds whose check is on.
  long double CheckValue(long double value) const;
  // Raises ERangeError when the value lies outside a bound whose check is on.
  void CheckValueRange(long double value) const;

  virtual long double GetValue();
  virtual void SetValue(long double value);

  std::function<void(TJvSpinEdit*)> OnChange;
  std::function<void(TJvSpinEdit*)> OnExit;
  // A step up or down by the spin buttons or the arrow keys, after the value changed.
  std::function<void(TJvSpinEdit*)> OnTopClick;
  std::function<void(TJvSpinEdit*)> OnBottomClick;

  void stepBy(int steps) override;

protected:
  StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
  // The text's change notification.
  virtual void Change();
  // The focus leaves the control within its window: with coCheckOnExit the
  // value is checked (ERangeError), then OnExit fires.
  virtual void DoExit();
  // The text of a value as the control shows it.
  std::string ValueText(long double value) const;

private:
  long double FMinValue = 0;
  long double FMaxValue = 0;
  bool FCheckMinValue = false;
  bool FCheckMaxValue = false;
  long double FIncrement = 1;
  TValueType FValueType = vtInteger;
  std::int32_t FDecimal = 2;
  std::string FDisplayFormat;
  TJvCheckOptions FCheckOptions = coCheckOnChange | coCheckOnExit | coCropBeyondLimit;
};

enum TOnChangeMode : std::uint8_t { ocmReturn = 1, ocmChange = 2, ocmLooseFocus = 4 };
using TOnChangeModes = std::uint8_t;

class TVantoSpinEdit : public TJvSpinEdit {
public:
  explicit TVantoSpinEdit(QWidget* parent = nullptr);

  TOnChangeModes GetChangeModes() const { return FChangeModes; }
  void SetChangeModes(TOnChangeModes value);
  // The message of the deferred range hint, posted to the control itself.
  static constexpr int RangeHintMessage = 1025;
  const std::string& GetPrefix() const { return FPrefix; }
  void SetPrefix(const std::string& value) { FPrefix = value; }
  const std::string& GetSuffix() const { return FSuffix; }
  void SetSuffix(const std::string& value);
  void UpdateDisplayFormat(const std::string& suffix, std::int32_t decimals, bool withBlank,
                           std::int32_t integerDigits);

  virtual void ApplyValue(bool byEnter);
  long double GetValue() override;
  void SetValue(long double value) override;

  // The text made readable by the float conversion: thousands separators,
  // the suffix, blanks and letters removed, both "." and "," taken as the
  // decimal separator where neither separator is one of them.
  static std::string NormalizeNumberText(const std::string& text);
  static std::string NormalizeNumberText(const std::string& text, const TNumberSeparators& separators);
  void ShowRangeHint();

protected:
  void Change() override;
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

private:
  void PostRangeHint();

  bool FChanged = false;
  TOnChangeModes FChangeModes = ocmReturn | ocmLooseFocus;
  long double FLastValue = 0;
  bool FInSetValue = false;
  std::string FSuffix;
  std::string FPrefix;
  bool FFireChange = true;
  IPtr<INotifyHint> FRangeHint;
};
