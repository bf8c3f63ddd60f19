// main() of the player program, brisvue-player (see PlayerProgram.h).
#include "browser/ProgramMain.h"
#include "playback/PlayerProgram.h"

int main(int argc, char** argv) {
  return RunProgramMain(argc, argv, ClosePlayerOnTerminationSignal, RunPlayerProgram);
}
