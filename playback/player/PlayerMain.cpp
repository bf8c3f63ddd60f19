// main() of the player program, brisvue-player (see PlayerProgram.h).
#include "browser/startup/ProgramMain.h"
#include "playback/player/PlayerProgram.h"

int main(int argc, char** argv) {
  return RunProgramMain(argc, argv, ClosePlayerOnTerminationSignal, RunPlayerProgram);
}
