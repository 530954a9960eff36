#pragma once

// What a located line of tool output reports. Error and Warning lines are
// coloured and counted; Note and Plain lines can be opened but are not counted.
enum class LocationKind { Plain, Note, Warning, Error };
