// The few hidapi calls the device writers make, declared here so that the
// output code does not depend on which library provides them: the shipped
// editor links the real hidapi, tests and benchmarks link the virtual
// controller box (src/platform/virtual_box), which defines the same symbols.
// The signatures are hidapi's own, so either library resolves them.
#pragma once

#include <cstddef>
#include <cwchar>

extern "C" {
struct hid_device_;
typedef struct hid_device_ hid_device;

hid_device *hid_open(unsigned short vendor_id, unsigned short product_id, const wchar_t *serial_number);
int hid_write(hid_device *dev, const unsigned char *data, size_t length);
int hid_read(hid_device *dev, unsigned char *data, size_t length);
int hid_read_timeout(hid_device *dev, unsigned char *data, size_t length, int milliseconds);
}
