#pragma once
// The table a game-logic module exports so that the host can reflect on it.
// Plain C structures; a module defines them as constant data and exports
//   extern "C" const QuorvelModuleDescriptor* quorvel_module_descriptor();
// Strings are UTF-8 and live as long as the module. Every type, property and
// method listed is public and static.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define QUORVEL_MODULE_MAGIC 0x51564D44u /* "QVMD" */
#define QUORVEL_MODULE_ABI_VERSION 1u
#define QUORVEL_MODULE_DESCRIPTOR_SYMBOL "quorvel_module_descriptor"

enum QuorvelValueKind { QUORVEL_VALUE_TEXT = 1, QUORVEL_VALUE_INT = 2 };

typedef struct QuorvelPropertyDescriptor {
    const char* name;
    int kind; /* QuorvelValueKind */
    /* Text properties: */
    void (*setText)(const char* utf8, size_t size);
    const char* (*getText)(void); /* optional; valid until the next set */
    /* Int properties: */
    void (*setInt)(int32_t value);
    int32_t (*getInt)(void); /* optional */
} QuorvelPropertyDescriptor;

/* A static method without arguments. A C++ exception it throws reaches the
   host's MethodInfo::Invoke (the module is built with the host's compiler). */
typedef struct QuorvelMethodDescriptor {
    const char* name;
    void (*invoke)(void);
} QuorvelMethodDescriptor;

typedef struct QuorvelTypeDescriptor {
    const char* name;
    const QuorvelPropertyDescriptor* properties;
    size_t propertyCount;
    const QuorvelMethodDescriptor* methods;
    size_t methodCount;
} QuorvelTypeDescriptor;

typedef struct QuorvelModuleDescriptor {
    uint32_t magic;       /* QUORVEL_MODULE_MAGIC */
    uint32_t abiVersion;  /* QUORVEL_MODULE_ABI_VERSION */
    const char* fullName; /* e.g. "GameLogic, Version=1.0.0" */
    const QuorvelTypeDescriptor* types;
    size_t typeCount;
} QuorvelModuleDescriptor;

typedef const QuorvelModuleDescriptor* (*QuorvelModuleDescriptorFn)(void);

#ifdef __cplusplus
}
#endif

#define QUORVEL_EXPORT __attribute__((visibility("default")))
