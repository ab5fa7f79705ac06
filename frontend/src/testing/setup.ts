// Testing Library waits up to one second by default; a loaded machine (the
// native and Wine suites share it) can take longer than that to render a view
// the first time, so waits allow a few seconds. A value that never comes still
// fails, only later.
import { configure } from "@testing-library/react";

configure({ asyncUtilTimeout: 4000 });
