/*
 * Implements number fields with spin buttons whose value lives in the text itself: ValueText
 * writes it and GetValue parses it back, so rounding in the display also rounds the value.
 * TJvSpinEdit does the conversion, clamping and stepping. TVantoSpinEdit decides when an edit is
 * reported: keys and loss of focus lead through range check and clamp to SetValue, which calls
 * OnChange. FFireChange says whether typing reports at once, FLastValue holds the last reported
 * value, and FInSetValue keeps SetValue and Change from nesting.
 */
#include "browser/widgets/VantoSpinEdit.h"

#include "browser/widgets/NotifyHintTools.h"
#include "framework/Localizer.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionSpinBox>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

constexpr TResourceString SSpinRangeHint{"VantoSpinEdit.SSpinRangeHint",
                                         "Der einzugebende Wert muß zwischen %d und %d liegen."};

std::string ReplaceAllSpin(std::string text, std::string_view from, std::string_view to) {
  // An empty pattern would match at every position and the loop would not end. The search resumes
  // behind the inserted text, so a replacement that contains the pattern is not replaced again.
  if (from.empty()) return text;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string TrimSpinText(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Reads a whole text of digits with "." as the decimal point and an optional
// leading "-"; false when anything else is in it.
bool ParseSpinNumber(const std::string& text, long double& value) {
  if (text.empty()) return false;
  const char* first = text.data();
  const char* last = first + text.size();
  // from_chars ignores the locale, which is why callers first turn the decimal separator into a
  // point. Checking end against last rejects leftovers: "12a" fails instead of giving 12.
  const auto [end, error] = std::from_chars(first, last, value, std::chars_format::fixed);
  return error == std::errc() && end == last;
}

// The text with the separators in place of "," and ".", for a number written
// with "." as the decimal point and no grouping.
std::string GroupSpinDigits(const std::string& digits, bool grouping, const std::string& thousands) {
  if (!grouping || thousands.empty()) return digits;
  std::string result;
  const std::size_t count = digits.size();
  for (std::size_t i = 0; i < count; ++i) {
    // A separator goes in wherever a multiple of three digits remains: "1234567" gets one before
    // the 2 and one before the 5. The test for i keeps "123" from starting with one.
    if (i > 0 && (count - i) % 3 == 0) result += thousands;
    result += digits[i];
  }
  return result;
}

}  // namespace

// Splits the format into leading text, number pattern and trailing text, then prints the value by
// the counts found. With "," as decimal and "." as thousands separator, the format ",0.00 mm"
// turns 1234.5 into "1.234,50 mm": the comma switches grouping on, one 0 demands an integer digit,
// two demand decimals, and the blank ends the number.
std::string FormatFloatWithFormat(const std::string& format, long double value, const TNumberSeparators& separators) {
  // The number's part of the format runs from its first to its last
  // placeholder; what is around it is literal text.
  std::string before;
  std::string after;
  bool inNumber = false;
  bool afterNumber = false;
  bool grouping = false;
  bool inFraction = false;
  int integerZeros = 0;
  int fractionZeros = 0;
  int fractionHashes = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '"' || c == '\'') {
      // Quoted text is copied without its quotes and never read as placeholders. If the closing
      // quote is missing, the rest of the format counts as quoted.
      const std::size_t close = format.find(c, i + 1);
      const std::string quoted = format.substr(i + 1, close == std::string::npos ? std::string::npos : close - i - 1);
      (inNumber ? after : before) += quoted;
      if (inNumber) afterNumber = true;
      if (close == std::string::npos) break;
      i = close;
      continue;
    }
    const bool placeholder = c == '0' || c == '#';
    // A comma may also stand before the first placeholder, as in ",0", and still means grouping.
    // Once literal text has followed the number, everything after it is literal too.
    if (!afterNumber && (placeholder || (inNumber && (c == ',' || c == '.')) || (!inNumber && c == ','))) {
      if (c == ',') {
        grouping = true;
      } else if (c == '.') {
        inFraction = true;
      } else {
        inNumber = true;
        if (inFraction) (c == '0' ? fractionZeros : fractionHashes)++;
        else if (c == '0') ++integerZeros;
      }
      continue;
    }
    // A format may begin with the point. No integer digit is demanded then, so ".00" shows 0.5
    // without a leading zero.
    if (!inNumber && c == '.') {
      inNumber = true;
      inFraction = true;
      continue;
    }
    if (inNumber) {
      afterNumber = true;
      after += c;
    } else {
      before += c;
    }
  }
  // Without any placeholder the format itself is the result and the value does not appear.
  if (!inNumber) return format;
  const int decimals = fractionZeros + fractionHashes;
  char buffer[128];
  // Printed without its sign, which is added further down only if a digit other than zero is left.
  std::snprintf(buffer, sizeof buffer, "%.*Lf", decimals, std::fabs(value));
  std::string fixed = buffer;
  std::string integer = fixed.substr(0, fixed.find('.'));
  std::string fraction = decimals > 0 ? fixed.substr(fixed.find('.') + 1) : std::string();
  // Places marked # lose trailing zeros, places marked 0 keep them: "0.0##" prints 1.5 as "1.500"
  // first and then cuts it to "1.5".
  while (static_cast<int>(fraction.size()) > fractionZeros && !fraction.empty() && fraction.back() == '0')
    fraction.pop_back();
  if (integer == "0" && integerZeros == 0) integer.clear();
  while (static_cast<int>(integer.size()) < integerZeros) integer.insert(0, "0");
  // A value that rounds to nothing carries no minus: -0.001 with two decimals shows as 0.00.
  const bool negative = value < 0 && (integer.find_first_not_of('0') != std::string::npos ||
                                      fraction.find_first_not_of('0') != std::string::npos);
  std::string result = before;
  if (negative) result += "-";
  result += GroupSpinDigits(integer, grouping, separators.Thousands);
  if (!fraction.empty()) result += separators.Decimal + fraction;
  return result + after;
}

// ---------------------------------------------------------------------------

TJvSpinEdit::TJvSpinEdit(QWidget* parent) : QAbstractSpinBox(parent) {
  // Set before the signal is connected, so the starting text does not count as a change.
  SetText("0");
  connect(lineEdit(), &QLineEdit::textChanged, this, [this] { Change(); });
}

int TJvSpinEdit::BoundsTextWidth() {
  const QFontMetrics metrics = lineEdit()->fontMetrics();
  int text = 0;
  // The bounds are measured as they would be displayed, so a suffix from the display format is
  // part of the width.
  for (const long double bound : {FMinValue, FMaxValue})
    text = std::max(text, metrics.horizontalAdvance(QString::fromStdString(ValueText(bound))));
  // The line edit's margins of two pixels at each side and room for the cursor.
  const QSize content(text + 2 * 2 + 2, lineEdit()->sizeHint().height());
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  return style()->sizeFromContents(QStyle::CT_SpinBox, &option, content, this).width();
}

void TJvSpinEdit::SetMinValue(long double value) {
  // Setting a bound also switches its check on. The text on show is not adjusted until the next
  // SetValue.
  FMinValue = value;
  FCheckMinValue = true;
}

void TJvSpinEdit::SetMaxValue(long double value) {
  FMaxValue = value;
  FCheckMaxValue = true;
}

void TJvSpinEdit::SetValueType(TValueType value) {
  if (FValueType == value) return;
  // Read under the old type, because the same text means something else under the new one: an
  // integer 16 has to become "10" in hex, not be read as hex 16.
  const long double current = GetValue();
  FValueType = value;
  SetValue(current);
}

void TJvSpinEdit::SetDecimal(std::int32_t value) {
  FDecimal = std::clamp(value, 0, 18);
  // Since the text is the value, fewer decimals lose digits for good: a float of 1.26 without a
  // display format becomes 1.3 at one decimal.
  SetValue(GetValue());
}

void TJvSpinEdit::SetDisplayFormat(const std::string& value) {
  // Has to be read before the format changes, as TVantoSpinEdit parses its text by different rules
  // once a display format is set.
  const long double current = GetValue();
  FDisplayFormat = value;
  SetValue(current);
}

std::string TJvSpinEdit::Text() const { return lineEdit()->text().toStdString(); }

void TJvSpinEdit::SetText(const std::string& text) { lineEdit()->setText(QString::fromStdString(text)); }

long double TJvSpinEdit::CheckValue(long double value) const {
  // The minimum is applied last, so it wins if the bounds are crossed.
  if (FCheckMaxValue && value > FMaxValue) value = FMaxValue;
  if (FCheckMinValue && value < FMinValue) value = FMinValue;
  return value;
}

void TJvSpinEdit::CheckValueRange(long double value) const {
  if ((FCheckMinValue && value < FMinValue) || (FCheckMaxValue && value > FMaxValue))
    throw ERangeError("value out of range");
}

std::string TJvSpinEdit::ValueText(long double value) const {
  const TNumberSeparators separators = LocaleNumberSeparators();
  switch (FValueType) {
    case vtHex: {
      char buffer[32];
      // Negative values appear in two's complement over 64 bits: -1 prints as sixteen F.
      std::snprintf(buffer, sizeof buffer, "%llX", static_cast<unsigned long long>(std::llround(value)));
      return buffer;
    }
    case vtInteger:
      if (!FDisplayFormat.empty()) return FormatFloatWithFormat(FDisplayFormat, std::round(value), separators);
      return std::to_string(std::llround(value));
    case vtFloat:
      break;
  }
  if (!FDisplayFormat.empty()) return FormatFloatWithFormat(FDisplayFormat, value, separators);
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.*Lf", FDecimal, value);
  return ReplaceAllSpin(buffer, ".", separators.Decimal);
}

long double TJvSpinEdit::GetValue() {
  const std::string text = TrimSpinText(Text());
  long double value = 0;
  if (FValueType == vtHex) {
    unsigned long long hex = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), hex, 16);
    // Text that cannot be read, including empty text, counts as the minimum.
    if (error != std::errc() || end != text.data() + text.size()) return FMinValue;
    return static_cast<long double>(hex);
  }
  const TNumberSeparators separators = LocaleNumberSeparators();
  std::string plain = text;
  // Thousands separators go first. With "." for thousands, "1.234,5" becomes "1234,5" and then
  // "1234.5"; the other way round the new decimal point would be removed as well.
  if (separators.Thousands != separators.Decimal) plain = ReplaceAllSpin(plain, separators.Thousands, "");
  plain = ReplaceAllSpin(plain, separators.Decimal, ".");
  if (!ParseSpinNumber(plain, value)) return FMinValue;
  return FValueType == vtInteger ? std::round(value) : value;
}

void TJvSpinEdit::SetValue(long double value) { SetText(ValueText(CheckValue(value))); }

void TJvSpinEdit::stepBy(int steps) {
  if (isReadOnly()) return;
  // Starts from the text as it stands and stops at the bounds through SetValue. The click handlers
  // run afterwards and see the new value.
  SetValue(GetValue() + FIncrement * steps);
  if (steps > 0 && OnTopClick) OnTopClick(this);
  if (steps < 0 && OnBottomClick) OnBottomClick(this);
}

void TJvSpinEdit::Change() {
  if (OnChange) OnChange(this);
}

void TJvSpinEdit::DoExit() {
  // Raises when the value is out of range, in which case OnExit is not called.
  if (FCheckOptions & coCheckOnExit) CheckValueRange(GetValue());
  if (OnExit) OnExit(this);
}

// ---------------------------------------------------------------------------

TVantoSpinEdit::TVantoSpinEdit(QWidget* parent) : TJvSpinEdit(parent) {
  SetCheckOptions(GetCheckOptions() | coCheckOnExit);
  FLastValue = GetValue();
}

void TVantoSpinEdit::SetChangeModes(TOnChangeModes value) {
  FChangeModes = value;
  // Dropping ocmChange also drops the check on change; setting the mode again does not bring that
  // check back.
  if (!(value & ocmChange)) SetCheckOptions(GetCheckOptions() & ~coCheckOnChange);
}

void TVantoSpinEdit::UpdateDisplayFormat(const std::string& suffix, std::int32_t decimals, bool withBlank,
                                         std::int32_t integerDigits) {
  // At least one integer digit is demanded even for integerDigits 0. The suffix "mm" with two
  // decimals and a blank gives ",0.00 mm". With no decimals the point stays in the format but
  // prints nothing.
  std::string format = "," + std::string(static_cast<std::size_t>(std::max(integerDigits, 1)), '0') + "." +
                       std::string(static_cast<std::size_t>(std::max(decimals, 0)), '0');
  if (withBlank) format += " ";
  SetDisplayFormat(format + suffix);
}

void TVantoSpinEdit::SetSuffix(const std::string& value) {
  FSuffix = value;
  UpdateDisplayFormat(value, GetDecimal(), true, 0);
}

std::string TVantoSpinEdit::NormalizeNumberText(const std::string& text) {
  return NormalizeNumberText(text, LocaleNumberSeparators());
}

std::string TVantoSpinEdit::NormalizeNumberText(const std::string& text, const TNumberSeparators& separators) {
  const std::string& d = separators.Decimal;
  const std::string& t = separators.Thousands;
  std::string s = TrimSpinText(text);
  // Where "." is the thousands separator, "1.234,5 mm" loses its point here and its letters in the
  // loop below, leaving "1234,5".
  if (d != t) s = ReplaceAllSpin(s, t, "");
  // A point or comma that is neither of the two separators is taken for the decimal one: with a
  // decimal comma and blanks for thousands, "3.5" is read as "3,5".
  if (d != "." && t != ".") s = ReplaceAllSpin(s, ".", d);
  if (d != "," && t != ",") s = ReplaceAllSpin(s, ",", d);
  if (s.empty()) s = "0";
  else if (s == "-") s = "-0";
  // Only a minus at the very front counts as the sign; the loop drops one anywhere else. The lines
  // above made sure that s is not empty here.
  const char first = s.front();
  std::string kept;
  for (std::size_t i = 0; i < s.size();) {
    if (!d.empty() && s.compare(i, d.size(), d) == 0) {
      kept += d;
      i += d.size();
    } else {
      if (s[i] >= '0' && s[i] <= '9') kept += s[i];
      ++i;
    }
  }
  if (first == '-') kept.insert(0, "-");
  return kept;
}

long double TVantoSpinEdit::GetValue() {
  // A display format can add a suffix, which the base class would refuse as unreadable and turn
  // into the minimum. So formatted floats are reduced to digits, sign and decimal separator first.
  if (GetValueType() != vtFloat || GetDisplayFormat().empty()) return TJvSpinEdit::GetValue();
  const TNumberSeparators separators = LocaleNumberSeparators();
  const std::string normalized = ReplaceAllSpin(NormalizeNumberText(Text(), separators), separators.Decimal, ".");
  long double value = 0;
  if (!ParseSpinNumber(normalized, value)) return GetMinValue();
  return value;
}

void TVantoSpinEdit::ApplyValue(bool byEnter) {
  long double value = GetValue();
  try {
    // The check needs the value as typed: after the clamp nothing would be out of range and no
    // hint would appear.
    CheckValueRange(GetValue());
  } catch (const ERangeError&) {
    ShowRangeHint();
  }
  value = CheckValue(value);
  if (value != GetValue() || byEnter) {
    // Makes SetValue report even an unchanged value, so Enter works as an explicit confirmation.
    if (byEnter) FChanged = true;
    SetValue(value);
  }
}

void TVantoSpinEdit::SetValue(long double value) {
  // Writing the text signals a change, and OnChange may set a value again; while the flag is up,
  // such nested calls return at once and one call reports at most once.
  if (FInSetValue) return;
  FInSetValue = true;
  try {
    // Compared before the clamp and also against FLastValue, so text that was typed silently is
    // still reported here although the field already shows it.
    if (value != FLastValue || value != GetValue()) FChanged = true;
    TJvSpinEdit::SetValue(value);
    update();
    if (FChanged) {
      if (OnChange) OnChange(this);
      // Read back from the text, so it holds the clamped and rounded value rather than the
      // requested one.
      FLastValue = GetValue();
      FChanged = false;
    }
  } catch (...) {
    // If the flag stayed up, every later SetValue would return without doing anything.
    FInSetValue = false;
    throw;
  }
  FInSetValue = false;
}

void TVantoSpinEdit::Change() {
  if (FInSetValue) return;
  if (FFireChange) {
    FLastValue = GetValue();
    TJvSpinEdit::Change();
    return;
  }
  // Silent typing: the handler is set aside while the base runs and put back even after an
  // exception. FLastValue is left alone on purpose of the later commit: if 3 was reported last and
  // 5 is typed, SetValue(5) sees the difference and fires.
  auto handler = std::move(OnChange);
  OnChange = nullptr;
  try {
    TJvSpinEdit::Change();
  } catch (...) {
    OnChange = std::move(handler);
    throw;
  }
  OnChange = std::move(handler);
}

void TVantoSpinEdit::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Keys without a character (arrows, page keys) go to the base: they spin.
  if (!enter && event->text().isEmpty()) {
    TJvSpinEdit::keyPressEvent(event);
    return;
  }
  if (enter) {
    // Enter always applies the value and stays with the field: the
    // dialog's default button does not fire.
    FFireChange = (FChangeModes & (ocmReturn | ocmChange)) != 0;
    ApplyValue(true);
    event->accept();
    return;
  }
  if (FChangeModes & ocmChange) {
    FFireChange = true;
    // Applies the text as it stood before this key; the key itself reaches the field through the
    // base call at the end.
    ApplyValue(false);
  } else {
    FFireChange = false;
  }
  TJvSpinEdit::keyPressEvent(event);
}

void TVantoSpinEdit::PostRangeHint() {
  // Queued, so the hint opens from event() after the current focus handling is done. Qt takes
  // ownership of the posted event and deletes it.
  QCoreApplication::postEvent(this, new QEvent(MessageEventType(RangeHintMessage)));
}

void TVantoSpinEdit::focusOutEvent(QFocusEvent* event) {
  // Within its window the focus goes to another control: the exit handling.
  if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason) {
    try {
      DoExit();
    } catch (const ERangeError&) {
      PostRangeHint();
    }
  }
  try {
    // Also covers a switch to another window or a popup, which skips DoExit, and a field whose
    // check on exit is off.
    CheckValueRange(GetValue());
  } catch (const ERangeError&) {
    PostRangeHint();
  }
  // Comes after the checks, which need the unclamped value, and reports any text that was typed
  // silently.
  SetValue(CheckValue(GetValue()));
  TJvSpinEdit::focusOutEvent(event);
}

bool TVantoSpinEdit::event(QEvent* event) {
  if (event->type() == MessageEventType(RangeHintMessage)) {
    // One loss of focus can post the message twice, from DoExit and from the second check;
    // removing the rest shows a single hint.
    QCoreApplication::removePostedEvents(this, MessageEventType(RangeHintMessage));
    ShowRangeHint();
    return true;
  }
  return TJvSpinEdit::event(event);
}

void TVantoSpinEdit::ShowRangeHint() {
  std::string text = LoadResString(SSpinRangeHint);
  std::string low;
  std::string high;
  char buffer[64];
  switch (GetValueType()) {
    case vtInteger:
      low = std::to_string(std::llround(GetMinValue()));
      high = std::to_string(std::llround(GetMaxValue()));
      break;
    case vtFloat: {
      const std::string decimal = LocaleNumberSeparators().Decimal;
      std::snprintf(buffer, sizeof buffer, "%.2Lf", GetMinValue());
      low = ReplaceAllSpin(buffer, ".", decimal);
      std::snprintf(buffer, sizeof buffer, "%.2Lf", GetMaxValue());
      high = ReplaceAllSpin(buffer, ".", decimal);
      break;
    }
    case vtHex:
      // Hex fields get no hint; their value is still clamped by the callers.
      return;
  }
  // The placeholders of the translated text are filled in order.
  const std::size_t first = text.find("%d");
  if (first != std::string::npos) {
    text.replace(first, 2, low);
    // The search goes on behind the inserted minimum. For 0 and 100 the text reads "zwischen 0 und
    // 100"; a translation with a single placeholder shows only the minimum.
    const std::size_t second = text.find("%d", first + low.size());
    if (second != std::string::npos) text.replace(second, 2, high);
  }
  const QRect bounds = geometry();
  // bottomRight() is the last pixel inside the field, so one more each way lies just outside its
  // corner. geometry() counts from the parent, hence the mapping to the screen; without a parent
  // it is in screen coordinates already.
  QPoint anchor = bounds.bottomRight() + QPoint(1, 1);
  if (parentWidget()) anchor = parentWidget()->mapToGlobal(anchor);
  ShowNotifyHint(TPoint{anchor.x(), anchor.y()}, "", text, FRangeHint, 4, 3000);
}
