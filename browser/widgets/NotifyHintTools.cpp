/*
 * Makes a fresh notify hint, fills in its fields and calls Show last, because Show opens the
 * balloon with the values current at that moment.
 */
#include "browser/widgets/NotifyHintTools.h"

#include "framework/InterfaceFactoryTools.h"

void ShowNotifyHint(TPoint position, const std::string& extraText1, const std::string& text, IPtr<INotifyHint>& hint,
                    std::uint8_t extraFlag2, std::int32_t displayTime) {
  hint = CreateInterfaceAs<INotifyHint>();
  hint->SetPosition(position);
  hint->SetExtraText1(extraText1);
  hint->SetText(text);
  hint->SetDisplayTime(displayTime);
  hint->SetExtraFlag2(extraFlag2);
  hint->Show();
}
