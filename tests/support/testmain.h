#pragma once
// Points HOME at a new empty temporary folder (left behind in the temp folder for inspection).
void UseFreshHome();
