#pragma once
// What app/ uses to build the real services. Each factory lives beside its
// library's implementation in a platform/ subfolder.
