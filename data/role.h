#pragma once

// What a login word lets its user do. The login window tells the word's role;
// each window disables for the rest of the run what the role may not use.
enum class Role { None, FullAccess, PayrollOffice, Master, Storekeeper };
