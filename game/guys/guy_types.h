#pragma once
// The guys' component and asset types, for content files.

void RegisterGuyTypes();
