#include "ProgramState.h"

#include <gtest/gtest.h>

using namespace dvk;

// The report dialogs run nothing while no competence is chosen, and the
// agency file keeps its points until the export dialog says otherwise.
TEST(ProgramState, StartsWithNoCompetenceAndThePointAndCanGoBackToNone)
{
    ProgramState state;
    EXPECT_EQ(state.competencia(), std::nullopt);
    EXPECT_EQ(state.decimales(), DecimalSeparator::Point);
    state.setCompetencia(Competence::Motorcycles);
    EXPECT_EQ(state.competencia(), Competence::Motorcycles);
    state.setCompetencia(std::nullopt);
    EXPECT_EQ(state.competencia(), std::nullopt);
}
