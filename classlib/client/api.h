// Visibility of the class library: its classes and functions are part of
// libqvo_api-3's public interface; everything else in the library is local.
#pragma once

#define QVO_API __attribute__((visibility("default")))
