#include "link/usb_monitor.h"

namespace twk {

UsbState usbState;

}  // namespace twk
