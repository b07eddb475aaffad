#pragma once
// Connects the parts of the program: every start-up slot and every service
// interface that one part offers another is filled here, in one place.
void wireTarvex();
